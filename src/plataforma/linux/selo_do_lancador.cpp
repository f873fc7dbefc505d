#include "plataforma/linux/selo_do_lancador.h"

#include <gio/gio.h>

namespace quorla::plataforma {

void SeloDoLancador::definir(int64_t total) const {
  g_autoptr(GDBusConnection) barramento = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!barramento) return;
  GVariantBuilder propriedades;
  g_variant_builder_init(&propriedades, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&propriedades, "{sv}", "count", g_variant_new_int64(total > 0 ? total : 0));
  g_variant_builder_add(&propriedades, "{sv}", "count-visible", g_variant_new_boolean(total > 0));
  g_dbus_connection_emit_signal(barramento, nullptr, caminho_do_selo, "com.canonical.Unity.LauncherEntry", "Update",
                                g_variant_new("(sa{sv})", uri_.c_str(), &propriedades), nullptr);
}

}  // namespace quorla::plataforma
