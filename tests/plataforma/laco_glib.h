// Running the default GLib main context in tests until something happened.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>

namespace quorla::testes {

// Iterates the default main context until `feito` holds or `limite` passes; answers `feito()`.
inline bool esperar_ate(const std::function<bool()>& feito,
                        std::chrono::milliseconds limite = std::chrono::milliseconds(5000)) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (!feito()) {
    if (std::chrono::steady_clock::now() > fim) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// A connection of its own to the session bus, as another process on the bus would have.
inline GDBusConnection* nova_conexao_de_sessao() {
  g_autofree gchar* endereco = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!endereco) return nullptr;
  return g_dbus_connection_new_for_address_sync(
      endereco,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

}  // namespace quorla::testes
