#include "plataforma/linux/vigia_de_rede.h"

#include <algorithm>
#include <utility>

namespace quorla::plataforma {

namespace {
int64_t ms(std::chrono::milliseconds d) { return d.count(); }
}  // namespace

VigiaDeRede::VigiaDeRede(std::function<void(Motivo)> ao_mudar, Ajustes ajustes)
    : ao_mudar_(std::move(ao_mudar)), ajustes_(ajustes), cancelar_(g_cancellable_new()) {
  // The default monitor belongs to GIO; this holds one reference of its own.
  monitor_ = posse::referenciar(g_network_monitor_get_default());
  if (monitor_)
    sinal_da_rede_ = g_signal_connect(monitor_.get(), "network-changed", G_CALLBACK(&VigiaDeRede::ao_mudar_a_rede), this);

  // Without a system bus (a container, a test's desktop) there is no sleep signal: the clock still tells.
  if (ajustes_.barramento) {
    g_dbus_connection_new_for_address(
        ajustes_.barramento,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancelar_.get(),
        +[](GObject*, GAsyncResult* r, gpointer d) {
          GError* e = nullptr;
          GDBusConnection* c = g_dbus_connection_new_for_address_finish(r, &e);
          posse::Erro erro(e);
          if (c) static_cast<VigiaDeRede*>(d)->usar_barramento(c);
        },
        this);
  } else {
    g_bus_get(G_BUS_TYPE_SYSTEM, cancelar_.get(),
              +[](GObject*, GAsyncResult* r, gpointer d) {
                GError* e = nullptr;
                GDBusConnection* c = g_bus_get_finish(r, &e);
                posse::Erro erro(e);
                // Cancelled (no connection then): the watcher is gone and `d` with it.
                if (c) static_cast<VigiaDeRede*>(d)->usar_barramento(c);
              },
              this);
  }

  ultimo_monotonico_ = g_get_monotonic_time();
  ultimo_real_ = g_get_real_time();
  tique_ = g_timeout_add(guint(ms(ajustes_.tique)), &VigiaDeRede::ao_tique, this);
}

VigiaDeRede::~VigiaDeRede() {
  g_cancellable_cancel(cancelar_.get());
  if (tique_) g_source_remove(tique_);
  if (agrupamento_) g_source_remove(agrupamento_);
  if (assinatura_ && barramento_) g_dbus_connection_signal_unsubscribe(barramento_.get(), assinatura_);
  if (sinal_da_rede_ && monitor_) g_signal_handler_disconnect(monitor_.get(), sinal_da_rede_);
}

const char* VigiaDeRede::nome(Motivo m) {
  switch (m) {
    case Motivo::rede: return "rede";
    case Motivo::despertar: return "despertar";
    case Motivo::parada: return "parada";
  }
  return "rede";
}

void VigiaDeRede::avisar(Motivo m) {
  // A wake-up or a stop outranks a plain network change in the same burst.
  if (!agrupamento_ || m != Motivo::rede) pendente_ = m;
  if (agrupamento_) return;
  agrupamento_ = g_timeout_add(guint(ms(ajustes_.agrupar)),
                               +[](gpointer d) -> gboolean {
                                 auto* eu = static_cast<VigiaDeRede*>(d);
                                 eu->agrupamento_ = 0;
                                 if (eu->ao_mudar_) eu->ao_mudar_(eu->pendente_);
                                 return G_SOURCE_REMOVE;
                               },
                               this);
}

gboolean VigiaDeRede::ao_tique(gpointer d) {
  auto* eu = static_cast<VigiaDeRede*>(d);
  const int64_t monotonico = g_get_monotonic_time();
  const int64_t real = g_get_real_time();
  // A stopped process sees its tick come late on both clocks; a suspended machine sees the wall clock run
  // ahead of the monotonic one, which stood still.
  const int64_t passou_us = std::max(monotonico - eu->ultimo_monotonico_, real - eu->ultimo_real_);
  eu->ultimo_monotonico_ = monotonico;
  eu->ultimo_real_ = real;
  if (passou_us - ms(eu->ajustes_.tique) * 1000 > ms(eu->ajustes_.parada_minima) * 1000) eu->avisar(Motivo::parada);
  return G_SOURCE_CONTINUE;
}

void VigiaDeRede::ao_mudar_a_rede(GNetworkMonitor*, gboolean, gpointer d) {
  static_cast<VigiaDeRede*>(d)->avisar(Motivo::rede);
}

void VigiaDeRede::usar_barramento(GDBusConnection* c) {
  barramento_.reset(c);
  assinatura_ = g_dbus_connection_signal_subscribe(
      c, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep", "/org/freedesktop/login1",
      nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &VigiaDeRede::ao_dormir, this, nullptr);
}

void VigiaDeRede::ao_dormir(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* p,
                            gpointer d) {
  if (!g_variant_is_of_type(p, G_VARIANT_TYPE("(b)"))) return;
  gboolean indo = TRUE;
  g_variant_get(p, "(b)", &indo);
  // True as the computer goes to sleep, false once it woke up: the connections from before are suspect.
  if (!indo) static_cast<VigiaDeRede*>(d)->avisar(Motivo::despertar);
}

}  // namespace quorla::plataforma
