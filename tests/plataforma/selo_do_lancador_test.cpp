// The launcher badge as a dock reads it from the session bus.
#include <gtest/gtest.h>

#include "laco_glib.h"
#include "plataforma/linux/selo_do_lancador.h"

namespace quorla::plataforma {
namespace {

using testes::esperar_ate;

// The initial -1 tells a signal that carried no count from one that said 0.
struct Recebido {
  std::string uri;
  int64_t count = -1;
  bool visivel = false;
};

TEST(SeloDoLancador, ContagemEVisibilidade) {
  GDBusConnection* doca = testes::nova_conexao_de_sessao();
  ASSERT_NE(doca, nullptr);
  std::vector<Recebido> recebidos;
  // No sender is given, so the signal is accepted from whichever connection emits it, as a dock
  // would do.
  unsigned inscricao = g_dbus_connection_signal_subscribe(
      doca, nullptr, "com.canonical.Unity.LauncherEntry", "Update", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* p, gpointer d) {
        Recebido r;
        const gchar* uri = nullptr;
        GVariant* props = nullptr;
        // "&s" borrows the text from the signal, while "@a{sv}" hands over a reference that has to
        // be released below.
        g_variant_get(p, "(&s@a{sv})", &uri, &props);
        r.uri = uri;
        gint64 n = -1;
        gboolean v = FALSE;
        // A missing key, or one of another type, leaves the variable at its initial value.
        g_variant_lookup(props, "count", "x", &n);
        g_variant_lookup(props, "count-visible", "b", &v);
        r.count = n;
        r.visivel = v;
        g_variant_unref(props);
        static_cast<std::vector<Recebido>*>(d)->push_back(r);
      },
      &recebidos, nullptr);
  // A signal sent before the bus knows of the subscription would be lost, so the loop runs for 50
  // ms first.
  esperar_ate([] { return false; }, std::chrono::milliseconds(50));

  SeloDoLancador selo;
  selo.definir(7);
  selo.definir(0);
  selo.definir(-2);
  // Three calls must give three signals, even though the last two publish the same state.
  ASSERT_TRUE(esperar_ate([&] { return recebidos.size() == 3; }));
  EXPECT_EQ(recebidos[0].uri, "application://app.quorla.desktop.desktop");
  EXPECT_EQ(recebidos[0].count, 7);
  EXPECT_TRUE(recebidos[0].visivel);
  // Zero and -2 end up alike: the negative count is published as 0, and the badge is hidden.
  for (int i : {1, 2}) {
    EXPECT_EQ(recebidos[i].count, 0);
    EXPECT_FALSE(recebidos[i].visivel);
  }
  g_dbus_connection_signal_unsubscribe(doca, inscricao);
  g_dbus_connection_close_sync(doca, nullptr, nullptr);
  g_object_unref(doca);
}

}  // namespace
}  // namespace quorla::plataforma
