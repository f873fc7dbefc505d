// Malformed media ids are refused by every media command before any path is built from them.
#include <gtest/gtest.h>

#include "apoio/conta_de_midia.h"
#include "apoio/servidor_http.h"

namespace quorla::testes {
namespace {

class IdsInvalidos : public ::testing::Test, public ContaDeMidia {
 protected:
  ServidorHttp servidor;
  const std::vector<std::string> ruins = {"a/b", "..", std::string(65, 'a'), "g1", "ab.cd", "ab\\cd", ""};
};

TEST_F(IdsInvalidos, RecusadosEmTodaParte) {
  servidor.servir("/x", ServidorHttp::Resposta::texto(200, "x"));
  gravar(pasta() / "aa.png", "x");  // a valid id's file, which must survive every refusal
  PastaTemporaria fora;
  gravar(fora.caminho() / "origem", "o");
  for (const auto& id : ruins) {
    SCOPED_TRACE(id);
    const Json pedido = {{"id", id}, {"url", servidor.url("/x")}, {"thumbnailUrl", servidor.url("/x")}, {"mimeType", "image/png"}};
    EXPECT_EQ(chamar(ctx, "midia_locais", Json{{"pedidos", {pedido}}}.dump()).texto, "{}");
    EXPECT_EQ(chamar(ctx, "midia_baixar", Json{{"pedidos", {pedido}}}.dump()).texto, "{}");
    CorpoBruto c;
    c.bytes = {'b'};
    c.cabecalhos = {{"x-id", id}, {"x-mime", "image/png"}};
    EXPECT_EQ(chamar_bruto(ctx, "midia_receber", std::move(c)).texto, "Arquivo inválido");
    EXPECT_EQ(chamar(ctx, "midia_preparar",
                     Json{{"origem", (fora.caminho() / "origem").string()}, {"id", id}, {"mime", "image/png"}, {"limite", 10}}.dump())
                  .texto,
              "Arquivo inválido");
    EXPECT_EQ(chamar(ctx, "midia_adotar", Json{{"de", id}, {"para", "aa"}, {"mime", "image/png"}}.dump()).texto,
              "Arquivo inválido");
    EXPECT_EQ(chamar(ctx, "midia_adotar", Json{{"de", "aa"}, {"para", id}, {"mime", "image/png"}}.dump()).texto,
              "Arquivo inválido");
    EXPECT_EQ(chamar(ctx, "midia_apagar", Json{{"ids", {id}}}.dump()).texto, "Arquivo fora da pasta de mídia");
    for (bool mini : {false, true}) {
      EXPECT_EQ(chamar(ctx, "midia_subir",
                       Json{{"id", id}, {"mime", "image/png"}, {"miniatura", mini}, {"url", servidor.url("/x")},
                            {"metodo", "PUT"}, {"cabecalhos", Json::object()}}.dump())
                    .texto,
                "Arquivo inválido");
    }
  }
  EXPECT_EQ(servidor.total_de_pedidos(), 0u);
  EXPECT_EQ(conteudo(pasta() / "aa.png"), "x");
  std::vector<std::string> nomes;
  for (const auto& e : fs::directory_iterator(pasta())) nomes.push_back(e.path().filename());
  EXPECT_EQ(nomes, std::vector<std::string>{"aa.png"});
  EXPECT_FALSE(fs::exists(pasta().parent_path() / "b"));
}

}  // namespace
}  // namespace quorla::testes
