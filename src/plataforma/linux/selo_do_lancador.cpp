/*
 * Publishes a count as a session-bus signal: construction fixes the URI and takes the connection,
 * and each later call builds and emits a complete property set.
 */
#include "plataforma/linux/selo_do_lancador.h"

#include <gio/gio.h>

namespace quorla::plataforma {

SeloDoLancador::SeloDoLancador(std::string arquivo_desktop)
    : uri_("application://" + arquivo_desktop),
      barramento_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr), [](void* c) {
        // A shared_ptr runs its deleter even for a null pointer, so a failed connection reaches
        // this check.
        if (c) g_object_unref(c);
      }) {}

void SeloDoLancador::definir(int64_t total) const {
  auto* barramento = static_cast<GDBusConnection*>(barramento_.get());
  if (!barramento) return;
  GVariantBuilder propriedades;
  g_variant_builder_init(&propriedades, G_VARIANT_TYPE("a{sv}"));
  // Zero and negative totals both hide the badge: -3 sends 0 and false, 5 sends 5 and true.
  g_variant_builder_add(&propriedades, "{sv}", "count", g_variant_new_int64(total > 0 ? total : 0));
  g_variant_builder_add(&propriedades, "{sv}", "count-visible", g_variant_new_boolean(total > 0));
  // g_variant_new consumes the builder and the emit call takes the floating result, so nothing is
  // released here.
  g_dbus_connection_emit_signal(barramento, nullptr, caminho_do_selo, "com.canonical.Unity.LauncherEntry", "Update",
                                g_variant_new("(sa{sv})", uri_.c_str(), &propriedades), nullptr);
}

}  // namespace quorla::plataforma
