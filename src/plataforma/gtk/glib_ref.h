// RAII ownership of GLib objects and allocations.
#pragma once

#include <glib-object.h>

#include <memory>

namespace quorla::plataforma::gtk {

struct SoltaObjeto {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using Ref = std::unique_ptr<T, SoltaObjeto>;

// Takes a new reference to an object owned by someone else.
template <class T>
Ref<T> referenciar(T* p) {
  if (p) g_object_ref(p);
  return Ref<T>(p);
}

struct SoltaMemoria {
  void operator()(gpointer p) const { g_free(p); }
};
using Texto = std::unique_ptr<char, SoltaMemoria>;

struct SoltaErro {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using Erro = std::unique_ptr<GError, SoltaErro>;

struct SoltaBytes {
  void operator()(GBytes* b) const {
    if (b) g_bytes_unref(b);
  }
};
using Bytes = std::unique_ptr<GBytes, SoltaBytes>;

}  // namespace quorla::plataforma::gtk
