// Ownership of GLib objects and allocations held beyond one statement (g_autoptr/g_autofree serve within a
// scope in C-style code; these types cross function boundaries and live in containers).
#pragma once

#include <gio/gio.h>

#include <memory>

namespace quorla::plataforma::posse {

struct SoltaObjeto {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
// One reference to a GObject.
template <class T>
using Objeto = std::unique_ptr<T, SoltaObjeto>;

// Takes a new reference to an object owned by someone else.
template <class T>
Objeto<T> referenciar(T* p) {
  if (p) g_object_ref(p);
  return Objeto<T>(p);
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

struct SoltaNo {
  void operator()(GDBusNodeInfo* n) const {
    if (n) g_dbus_node_info_unref(n);
  }
};
using InfoDeNo = std::unique_ptr<GDBusNodeInfo, SoltaNo>;

}  // namespace quorla::plataforma::posse
