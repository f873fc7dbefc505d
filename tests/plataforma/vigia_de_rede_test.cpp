// The watcher of moments after which connections may be dead: a wake-up announced by logind on a bus (played
// here on the private session bus), and a program that did not run for a while (the main thread really held).
#include "plataforma/linux/vigia_de_rede.h"

#include <gtest/gtest.h>

#include <vector>

#include "laco_glib.h"

namespace quorla::plataforma {
namespace {

using Motivo = VigiaDeRede::Motivo;
using namespace std::chrono_literals;

struct Avisos {
  std::vector<Motivo> lista;
  std::function<void(Motivo)> receber() {
    return [this](Motivo m) { lista.push_back(m); };
  }
};

// Owns logind's name on the session bus and sends its sleep signal, as logind does on the system bus.
struct LogindDeTeste {
  posse::Objeto<GDBusConnection> c{testes::nova_conexao_de_sessao()};
  guint dono = 0;
  bool nome = false;

  LogindDeTeste() {
    dono = g_bus_own_name_on_connection(
        c.get(), "org.freedesktop.login1", G_BUS_NAME_OWNER_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, gpointer d) { static_cast<LogindDeTeste*>(d)->nome = true; }, nullptr,
        this, nullptr);
  }
  ~LogindDeTeste() { g_bus_unown_name(dono); }
  void dormir(bool indo) {
    g_dbus_connection_emit_signal(c.get(), nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                  "PrepareForSleep", g_variant_new("(b)", indo), nullptr);
    g_dbus_connection_flush_sync(c.get(), nullptr, nullptr);
  }
};

TEST(VigiaDeRede, DespertarDoLogindAvisaUmaVezSoDepoisDeAcordar) {
  LogindDeTeste logind;
  ASSERT_TRUE(testes::esperar_ate([&] { return logind.nome; }));
  g_autofree gchar* endereco = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  Avisos avisos;
  VigiaDeRede::Ajustes a;
  a.barramento = endereco;
  a.agrupar = 50ms;
  a.parada_minima = 60s;  // no stop is seen while the test runs
  VigiaDeRede vigia(avisos.receber(), a);
  // The watcher connects to the bus in the background: a wake-up sent until one reaches it.
  for (int i = 0; i < 50 && avisos.lista.empty(); ++i) {
    logind.dormir(false);
    testes::esperar_ate([&] { return !avisos.lista.empty(); }, 200ms);
  }
  ASSERT_FALSE(avisos.lista.empty());
  EXPECT_EQ(avisos.lista.front(), Motivo::despertar);
  testes::esperar_ate([] { return false; }, 300ms);
  avisos.lista.clear();
  // Going to sleep renews nothing; waking up again is one notice, however many signals came together.
  logind.dormir(true);
  testes::esperar_ate([] { return false; }, 300ms);
  EXPECT_TRUE(avisos.lista.empty());
  logind.dormir(false);
  logind.dormir(false);
  ASSERT_TRUE(testes::esperar_ate([&] { return !avisos.lista.empty(); }));
  testes::esperar_ate([] { return false; }, 300ms);
  EXPECT_EQ(avisos.lista, std::vector<Motivo>{Motivo::despertar});
}

TEST(VigiaDeRede, ProgramaParadoMaisQueOIntervaloEVisto) {
  Avisos avisos;
  VigiaDeRede::Ajustes a;
  a.barramento = "unix:path=/nao/existe";  // no logind: only the clock tells
  a.tique = 50ms;
  a.parada_minima = 2s;
  a.agrupar = 20ms;
  VigiaDeRede vigia(avisos.receber(), a);
  // Running normally, ticks come on time.
  testes::esperar_ate([] { return false; }, 1s);
  EXPECT_TRUE(avisos.lista.empty());
  // The main thread does not run for longer than the stop threshold, as a stopped process.
  g_usleep(3'000'000);
  ASSERT_TRUE(testes::esperar_ate([&] { return !avisos.lista.empty(); }));
  EXPECT_EQ(avisos.lista.front(), Motivo::parada);
}

}  // namespace
}  // namespace quorla::plataforma
