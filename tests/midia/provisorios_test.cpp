// The provisional registry file: strict reading, compact writing, register and forget.
#include <gtest/gtest.h>

#include "midia/pasta.h"
#include "midia/provisorios.h"
#include "apoio/conta_de_midia.h"

namespace quorla::midia {
namespace {

using testes::conteudo;
using testes::gravar;

class Registro : public ::testing::Test {
 protected:
  testes::PastaTemporaria t;
  fs::path arquivo() const { return t.caminho() / "provisorios.json"; }
  Provisorios ler(const std::string& texto) {
    gravar(arquivo(), texto);
    std::lock_guard g(trava_provisorios());
    return ler_provisorios(t.caminho());
  }
};

TEST_F(Registro, LeituraEstrita) {
  EXPECT_EQ(ler(" {\"ab\":1,\"cd\":18446744073709551615}\n"),
            (Provisorios{{"ab", 1}, {"cd", 18446744073709551615ull}}));
  EXPECT_EQ(ler(R"({"ab":1,"ab":7})"), (Provisorios{{"ab", 7}}));
  EXPECT_EQ(ler(R"({"não é id":3})"), (Provisorios{{"não é id", 3}}));  // keys are taken as they are
  EXPECT_EQ(ler("{}"), Provisorios{});
  for (const char* ruim : {"[]", "null", R"({"a":-1})", R"({"a":1.5})", R"({"a":1e3})", R"({"a":"1"})",
                           R"({"a":-0})", R"({"a":18446744073709551616})", R"({"a":1} x)", R"({"a":1}{})", "",
                           "{\"\xff\":1}", R"({"a":null})"}) {
    EXPECT_EQ(ler(ruim), Provisorios{}) << ruim;
  }
  fs::remove(arquivo());
  std::lock_guard g(trava_provisorios());
  EXPECT_EQ(ler_provisorios(t.caminho()), Provisorios{});
}

TEST_F(Registro, RegistrarGuardaAPrimeiraHoraEReescreve) {
  const uint64_t antes = agora_em_segundos();
  registrar_provisorio(t.caminho(), "ab");
  const std::string primeiro = conteudo(arquivo());
  EXPECT_EQ(primeiro.find(' '), std::string::npos);
  auto p = ler(primeiro);
  ASSERT_EQ(p.count("ab"), 1u);
  EXPECT_GE(p["ab"], antes);

  gravar(arquivo(), R"({"ab":5})");
  registrar_provisorio(t.caminho(), "ab");
  EXPECT_EQ(conteudo(arquivo()), R"({"ab":5})");
  registrar_provisorio(t.caminho(), "cd");
  p = ler(conteudo(arquivo()));
  EXPECT_EQ(p.size(), 2u);
  EXPECT_EQ(p["ab"], 5u);

  gravar(arquivo(), "lixo");  // a damaged file loses its entries at the next registration
  registrar_provisorio(t.caminho(), "ef");
  EXPECT_EQ(ler(conteudo(arquivo())).size(), 1u);
}

TEST_F(Registro, EsquecerSoReescreveQuandoRemove) {
  const std::string original = "{ \"ab\" : 1 , \"cd\" : 2 }";
  gravar(arquivo(), original);
  esquecer_provisorios(t.caminho(), {"xx", "yy"});
  EXPECT_EQ(conteudo(arquivo()), original);
  esquecer_provisorios(t.caminho(), {});
  EXPECT_EQ(conteudo(arquivo()), original);
  esquecer_provisorios(t.caminho(), {"ab", "xx"});
  EXPECT_EQ(conteudo(arquivo()), R"({"cd":2})");
  esquecer_provisorios(t.caminho(), {"cd"});
  EXPECT_EQ(conteudo(arquivo()), "{}");
}

}  // namespace
}  // namespace quorla::midia
