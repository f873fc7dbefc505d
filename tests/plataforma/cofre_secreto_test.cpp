// The vault against a real gnome-keyring on the private session bus, and without any secret service.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cstdlib>

#include "plataforma/linux/cofre_secreto.h"

namespace quorla::plataforma {
namespace {

// Checks what CofreSecreto promises when it stores, reads and deletes named secrets, first with a
// secret service present and then on a bus that has none. Reads return a result holding an
// optional, which keeps "no such entry" apart from "the service failed". The last two tests work
// as a pair: the second starts this same program as a child, which runs the first on a private bus
// and prints the errors for its parent to compare.
TEST(CofreSecreto, EntradaAusenteNaoEErro) {
  CofreSecreto cofre;
  auto lido = cofre.ler("nunca-gravada");
  ASSERT_TRUE(lido.ok()) << lido.erro();
  EXPECT_FALSE(lido->has_value());
  auto apagado = cofre.apagar("nunca-gravada");
  EXPECT_TRUE(apagado.ok()) << apagado.erro();
}

TEST(CofreSecreto, GravarDeNovoSubstituiEApagarRemove) {
  CofreSecreto cofre;
  ASSERT_TRUE(cofre.gravar("sessao", "primeiro").ok());
  ASSERT_TRUE(cofre.gravar("sessao", "segundo").ok());
  auto lido = cofre.ler("sessao");
  ASSERT_TRUE(lido.ok()) << lido.erro();
  // The fallback "?" differs from the expected text, so a missing entry fails the comparison and
  // isn't dereferenced.
  EXPECT_EQ(lido->value_or("?"), "segundo");
  ASSERT_TRUE(cofre.apagar("sessao").ok());
  EXPECT_FALSE(cofre.ler("sessao")->has_value());
  EXPECT_TRUE(cofre.apagar("sessao").ok());
}

TEST(CofreSecreto, TextoVoltaByteAByte) {
  CofreSecreto cofre;
  // Ends in a real line break and a tab, which trimming would lose, and mixes quotes, a backslash
  // and characters of two and four UTF-8 bytes.
  const std::string sessao =
      "{\"userId\":\"u1\",\"sessionId\":\"s\",\"accessToken\":\"a.b.c\",\"accessTokenExpiresAt\":"
      "\"2026-12-16T10:00:00.000Z\",\"refreshToken\":\"r\u00E9\U0001F600\\n\"}\n\t";
  // The explicit length keeps the zero byte and the "b"; without it the string would stop after
  // "a".
  const std::string com_nulo("a\0b", 3);
  for (const auto& [nome, valor] : {std::pair<std::string, std::string>{"sessao", sessao},
                                    {"historico.u1", "chave"},
                                    {"nulo", com_nulo},
                                    {"vazio", ""},
                                    {"nome com espaço e acentuação: ç", "x"}}) {
    ASSERT_TRUE(cofre.gravar(nome, valor).ok()) << nome;
    auto lido = cofre.ler(nome);
    ASSERT_TRUE(lido.ok() && lido->has_value()) << nome;
    // The first star opens the result, the second the optional. The empty value has to come back
    // as present and empty, not as absent.
    EXPECT_EQ(**lido, valor) << nome;
  }
}

TEST(CofreSecreto, ServicosSeparamAsEntradas) {
  CofreSecreto a("app.quorla.teste.a"), b("app.quorla.teste.b");
  ASSERT_TRUE(a.gravar("sessao", "de a").ok());
  EXPECT_FALSE(b.ler("sessao")->has_value());
  // Deleting under b succeeds because an absent entry is no error, and it must leave the entry of
  // the same name under a alone.
  ASSERT_TRUE(b.apagar("sessao").ok());
  EXPECT_EQ(a.ler("sessao")->value_or("?"), "de a");
}

TEST(CofreSecreto, NomeComNuloRecusado) {
  CofreSecreto cofre;
  // "a" is what the name below would become if it were cut at its zero byte. The final read shows
  // that the refused calls neither overwrote nor deleted it.
  ASSERT_TRUE(cofre.gravar("a", "de a").ok());
  const std::string nome("a\0b", 3);
  EXPECT_FALSE(cofre.gravar(nome, "x").ok());
  EXPECT_FALSE(cofre.ler(nome).ok());
  EXPECT_FALSE(cofre.apagar(nome).ok());
  EXPECT_EQ(cofre.ler("a")->value_or("?"), "de a");
}

// Runs in a child process on a bus of its own that offers no secret service (GTestDBus activates nothing).
TEST(CofreSemServico, Filho) {
  if (!std::getenv("QUORLA_COFRE_SEM_SERVICO")) GTEST_SKIP() << "run by CofreSemServico.FalhaComOTextoDoBarramento";
  GTestDBus* barramento = g_test_dbus_new(G_TEST_DBUS_NONE);
  // Points the session bus address of this process at the new bus, so it has to come before the
  // vault is first used. The change affects the whole process, which is why the test needs a
  // child.
  g_test_dbus_up(barramento);
  CofreSecreto cofre;
  auto lido = cofre.ler("sessao");
  auto gravado = cofre.gravar("sessao", "x");
  auto apagado = cofre.apagar("sessao");
  ASSERT_FALSE(lido.ok());
  ASSERT_FALSE(gravado.ok());
  ASSERT_FALSE(apagado.ok());
  // The parent looks for these exact prefixes and line ends, so both tests must change together.
  std::printf("ler: %s\ngravar: %s\napagar: %s\n", lido.erro().c_str(), gravado.erro().c_str(),
              apagado.erro().c_str());
  std::fflush(stdout);
  // The secret service keeps the bus connection alive, so a full g_test_dbus_down would wait for it.
  g_test_dbus_stop(barramento);
}

TEST(CofreSemServico, FalhaComOTextoDoBarramento) {
  g_autofree gchar* saida = nullptr;
  g_autoptr(GError) erro = nullptr;
  int estado = 0;
  const gchar* argv[] = {"/proc/self/exe", "--gtest_filter=CofreSemServico.Filho", nullptr};
  // Works on a copy of the environment, so the variable reaches the child alone and the parent
  // still skips that test.
  gchar** ambiente = g_environ_setenv(g_get_environ(), "QUORLA_COFRE_SEM_SERVICO", "1", TRUE);
  ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), ambiente, G_SPAWN_DEFAULT, nullptr, nullptr, &saida,
                           nullptr, &estado, &erro));
  g_strfreev(ambiente);
  ASSERT_TRUE(g_spawn_check_wait_status(estado, nullptr)) << saida;
  const std::string texto = saida;
  const std::string esperado = "The name org.freedesktop.secrets was not provided by any .service files";
  for (const char* op : {"ler: ", "gravar: ", "apagar: "}) {
    // The line break right after the expected text makes sure that nothing is appended to the
    // bus's own message.
    EXPECT_NE(texto.find(op + esperado + "\n"), std::string::npos) << texto;
  }
}

}  // namespace
}  // namespace quorla::plataforma
