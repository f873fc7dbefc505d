// Notices the moments after which every open connection may be dead, as soon as they happen: the network
// changed (GLib's network monitor), the computer woke up (logind's PrepareForSleep(false) on the system bus,
// when there is one), or the program did not run for longer than the channel's ping interval (a suspended
// virtual machine, a stopped process), seen as a periodic tick that comes late or a wall clock that jumped
// ahead of the monotonic one.
//
// Threading: built, used and destroyed on the main thread; `ao_mudar` runs there, at most once per
// `agrupar` interval however many signals came together.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "plataforma/linux/posse_glib.h"

namespace quorla::plataforma {

class VigiaDeRede {
 public:
  enum class Motivo { rede, despertar, parada };

  struct Ajustes {
    // Longer than this without running counts as a stop; the channel's pings would have lapsed by then.
    std::chrono::milliseconds parada_minima{std::chrono::seconds(25)};
    std::chrono::milliseconds tique{std::chrono::seconds(5)};
    // Signals closer together than this are one change (a network change comes as a burst of them).
    std::chrono::milliseconds agrupar{std::chrono::milliseconds(500)};
    // Where to look for logind: the system bus, or another bus given by address (tests).
    const char* barramento = nullptr;
  };

  VigiaDeRede(std::function<void(Motivo)> ao_mudar, Ajustes ajustes);
  VigiaDeRede(std::function<void(Motivo)> ao_mudar) : VigiaDeRede(std::move(ao_mudar), Ajustes{}) {}
  ~VigiaDeRede();
  VigiaDeRede(const VigiaDeRede&) = delete;
  VigiaDeRede& operator=(const VigiaDeRede&) = delete;

  static const char* nome(Motivo m);

 private:
  void avisar(Motivo m);
  static gboolean ao_tique(gpointer eu);
  static void ao_mudar_a_rede(GNetworkMonitor*, gboolean, gpointer eu);
  // Takes the bus connection and listens for logind's sleep signal on it.
  void usar_barramento(GDBusConnection* c);
  static void ao_dormir(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* p,
                        gpointer eu);

  std::function<void(Motivo)> ao_mudar_;
  Ajustes ajustes_;
  posse::Objeto<GNetworkMonitor> monitor_;
  gulong sinal_da_rede_ = 0;
  posse::Objeto<GCancellable> cancelar_;
  posse::Objeto<GDBusConnection> barramento_;
  guint assinatura_ = 0;
  guint tique_ = 0;
  guint agrupamento_ = 0;
  Motivo pendente_ = Motivo::rede;
  int64_t ultimo_monotonico_ = 0;
  int64_t ultimo_real_ = 0;
};

}  // namespace quorla::plataforma
