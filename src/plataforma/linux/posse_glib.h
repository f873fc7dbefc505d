// Ownership of GLib allocations held beyond one scope (in a scope, g_autoptr/g_autofree serve).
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

struct SoltaNo {
  void operator()(GDBusNodeInfo* n) const {
    if (n) g_dbus_node_info_unref(n);
  }
};
using InfoDeNo = std::unique_ptr<GDBusNodeInfo, SoltaNo>;

}  // namespace quorla::plataforma::posse
