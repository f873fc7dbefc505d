// The variables the process sets for itself: a value the user chose wins, and the programs it starts get the
// environment without the ones it set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "plataforma/linux/ambiente_proprio.h"

namespace quorla::plataforma {
namespace {

bool contem(const std::vector<std::string>& lista, const std::string& item) {
  return std::ranges::find(lista, item) != lista.end();
}

std::vector<std::string> ambiente_do_contexto(GAppLaunchContext* contexto) {
  std::vector<std::string> r;
  gchar** ambiente = g_app_launch_context_get_environment(contexto);
  for (gchar** e = ambiente; e != nullptr && *e != nullptr; ++e) r.emplace_back(*e);
  g_strfreev(ambiente);
  return r;
}

TEST(AmbienteProprio, OValorDoUsuarioVenceEOsProgramasIniciadosNaoHerdamOsProprios) {
  ::setenv("QUORLA_TESTE_DO_USUARIO", "dele", 1);
  EXPECT_FALSE(ambiente_proprio::definir("QUORLA_TESTE_DO_USUARIO", "nosso"));
  EXPECT_STREQ(std::getenv("QUORLA_TESTE_DO_USUARIO"), "dele");

  ASSERT_EQ(std::getenv("QUORLA_TESTE_PROPRIA"), nullptr);
  EXPECT_TRUE(ambiente_proprio::definir("QUORLA_TESTE_PROPRIA", "sim"));
  EXPECT_STREQ(std::getenv("QUORLA_TESTE_PROPRIA"), "sim");
  EXPECT_TRUE(contem(ambiente_proprio::nomes(), "QUORLA_TESTE_PROPRIA"));
  EXPECT_FALSE(contem(ambiente_proprio::nomes(), "QUORLA_TESTE_DO_USUARIO"));

  // A variable whose name only begins like an own one is not taken for it.
  ::setenv("QUORLA_TESTE_PROPRIA_NAO", "outra", 1);
  const auto resto = ambiente_proprio::para_outro_programa();
  EXPECT_FALSE(contem(resto, "QUORLA_TESTE_PROPRIA=sim"));
  EXPECT_TRUE(contem(resto, "QUORLA_TESTE_DO_USUARIO=dele"));
  EXPECT_TRUE(contem(resto, "QUORLA_TESTE_PROPRIA_NAO=outra"));
  EXPECT_TRUE(contem(resto, std::string("HOME=") + std::getenv("HOME")));

  const auto lancado = ambiente_do_contexto(ambiente_proprio::contexto_de_lancamento().get());
  EXPECT_FALSE(contem(lancado, "QUORLA_TESTE_PROPRIA=sim"));
  EXPECT_TRUE(contem(lancado, "QUORLA_TESTE_DO_USUARIO=dele"));
  EXPECT_TRUE(contem(lancado, "QUORLA_TESTE_PROPRIA_NAO=outra"));
}

}  // namespace
}  // namespace quorla::plataforma
