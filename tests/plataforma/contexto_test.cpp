// The application configuration and the grants of window "main", read from config/ as the build embeds them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "porta/contexto.h"

namespace quorla::plataforma {
namespace {

std::string ler(const std::string& caminho) {
  std::ifstream f(std::string(QUORLA_RAIZ) + "/" + caminho);
  return {std::istreambuf_iterator<char>(f), {}};
}

ContextoGerado contexto() {
  // Static, so the page and its bytes outlive the call along with the context that is returned.
  static const unsigned char vazio[] = {0};
  static const gerado::ArquivoEmbutido pagina{"/index.html", "text/html", vazio, 1, 0};
  auto c = construir_contexto(ler("config/quorla.json"), ler("config/permissoes/main.json"), &pagina, 1);
  // A function that returns a value can't use ASSERT, so the error is thrown and fails the calling
  // test with its text.
  if (!c) throw std::runtime_error(c.erro());
  return *c;
}

TEST(Configuracao, JanelaSegurancaEIdentidade) {
  auto c = contexto();
  EXPECT_EQ(c.produto, "Quorla");
  EXPECT_EQ(c.versao, "0.3.0");
  EXPECT_NE(c.identificador, c.servico_do_cofre);
  EXPECT_EQ(c.janela.rotulo, "main");
  EXPECT_EQ(c.janela.titulo, "Quorla");
  EXPECT_EQ(c.janela.largura, 1280);
  EXPECT_EQ(c.janela.altura, 820);
  EXPECT_EQ(c.janela.largura_minima, 900);
  EXPECT_EQ(c.janela.altura_minima, 600);
  EXPECT_FALSE(c.janela.visivel);
  EXPECT_FALSE(c.janela.soltar_arquivos_nativo);
  EXPECT_EQ(c.csp.size(), 344u);
  // rfind with position 0 tests for a prefix. Together with the exact length, this catches most
  // edits to the policy without repeating it here.
  EXPECT_EQ(c.csp.rfind("default-src 'self'; img-src 'self' asset:", 0), 0u);
  EXPECT_EQ(c.escopo_de_assets, "$APPDATA/midia/**");
  EXPECT_EQ(c.chave_publica_do_atualizador.size(), 152u);
  ASSERT_EQ(c.endpoints_do_atualizador.size(), 1u);
  EXPECT_TRUE(c.endpoints_do_atualizador[0].ends_with("/latest.json"));
}

TEST(Configuracao, ConcessoesDaJanelaMain) {
  // Copied out of the temporary context, which is gone at the end of this line.
  auto p = contexto().permissoes;
  EXPECT_TRUE(p.permite("main", "http", "iniciar"));
  EXPECT_TRUE(p.permite("main", "dialogo", "mensagem"));
  EXPECT_TRUE(p.permite("main", "abridor", "abrir_url"));
  EXPECT_FALSE(p.permite("main", "inicio_automatico", "ligar"));  // the page uses the native commands
  EXPECT_FALSE(p.permite("main", "abridor", "abrir_caminho"));    // local files are opened natively
  EXPECT_FALSE(p.permite("outra", "http", "iniciar"));
}

TEST(Configuracao, EscoposDeUrl) {
  auto p = contexto().permissoes;
  // These references point into p, so p has to outlive them.
  const auto& http = p.escopos_de_url.at("http");
  const auto& abridor = p.escopos_de_url.at("abridor");
  struct Caso {
    const char* url;
    bool na_ponte;
    bool no_abridor;
  } casos[] = {
      {"https://api.exemplo.com/v1/me", true, true},
      {"http://localhost:4477/v1/sync", true, true},
      {"http://127.0.0.1:1/x", true, true},
      {"http://localhost/x", true, true},  // any port, the default one included
      {"http://exemplo.com/", false, true},
      {"http://localhost:80@exemplo.com/", false, false},
      {"http://127.0.0.1.exemplo.com:80/", false, true},
      {"HTTPS://Exemplo.com/", true, true},
      {"file:///etc/passwd", false, false},
      {"mailto:alguem@exemplo.com", false, true},
      {"tel:+5511999999999", false, true},
      {"javascript:alert(1)", false, false},
      {"ws://localhost:1/", false, false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(url_no_escopo(c.url, http), c.na_ponte) << c.url;
    EXPECT_EQ(url_no_escopo(c.url, abridor), c.no_abridor) << c.url;
  }
}

}  // namespace
}  // namespace quorla::plataforma
