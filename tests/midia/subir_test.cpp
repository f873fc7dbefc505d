// midia_subir against a loopback server: exactly the request given, and every refusal before or after it.
#include <gtest/gtest.h>

#include "apoio/conta_de_midia.h"
#include "apoio/servidor_http.h"

namespace quorla::testes {
namespace {

class Subir : public ::testing::Test, public ContaDeMidia {
 protected:
  ServidorHttp servidor;

  Resposta subir(const std::string& id, const std::string& url, const std::string& metodo,
                 const Json& cabecalhos = Json::object(), bool miniatura = false, const std::string& mime = "image/png") {
    return chamar(ctx, "midia_subir",
                  Json({{"id", id}, {"mime", mime}, {"miniatura", miniatura}, {"url", url}, {"metodo", metodo},
                        {"cabecalhos", cabecalhos}})
                      .dump());
  }
};

TEST_F(Subir, ReceberSubirAdotarELocais) {
  servidor.servir("/envio", ServidorHttp::Resposta::texto(200, "ok"));
  CorpoBruto c;
  const std::string corpo = std::string("imagem\0\r\n binária", 17);
  c.bytes.assign(corpo.begin(), corpo.end());
  c.cabecalhos = {{"x-id", "aa01"}, {"x-mime", "image/png"}};
  ASSERT_TRUE(chamar_bruto(ctx, "midia_receber", std::move(c)).ok);

  auto r = subir("aa01", servidor.url("/envio?X-Sig=a%2Fb&t=1"), "PUT",
                 {{"Content-Type", "image/png"}, {"x-amz-meta-nome", "foto 1"}});
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, "null");
  auto pedidos = servidor.pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  const auto& p = pedidos[0];
  EXPECT_EQ(p.metodo, "PUT");
  EXPECT_EQ(p.alvo, "/envio?X-Sig=a%2Fb&t=1");
  EXPECT_EQ(p.corpo, corpo);
  std::map<std::string, std::string> esperados = {{"host", "127.0.0.1:" + std::to_string(servidor.porta())},
                                                  {"content-length", "17"},
                                                  {"content-type", "image/png"},
                                                  {"x-amz-meta-nome", "foto 1"}};
  EXPECT_EQ(p.cabecalhos, esperados);

  ASSERT_TRUE(chamar(ctx, "midia_adotar", R"({"de":"aa01","para":"F00D","mime":"image/png"})").ok);
  r = chamar(ctx, "midia_locais", R"({"pedidos":[{"id":"F00D","mimeType":"image/png"},["aa01",null,null,"image/png"]]})");
  EXPECT_EQ(r.json(), Json::parse(R"({"F00D":{"arquivo":")" + (pasta() / "F00D.png").string() +
                                  R"(","miniatura":null},"aa01":{"arquivo":null,"miniatura":null}})"));
  EXPECT_EQ(conteudo(pasta() / "F00D.png"), corpo);
}

TEST_F(Subir, MetodosEStatus) {
  gravar(pasta() / "ab.png", "principal");
  gravar(pasta() / "ab.mini.jpg", "mini");
  servidor.servir("/ok", ServidorHttp::Resposta::texto(201, "criado"));
  servidor.servir("/negado", ServidorHttp::Resposta::texto(403, "não"));
  servidor.servir("/erro", ServidorHttp::Resposta::texto(500, "falhou"));
  servidor.servir("/vazio", ServidorHttp::Resposta::texto(204, ""));
  struct {
    const char* metodo;
    const char* caminho;
    const char* enviado;
    const char* resposta;
  } casos[] = {
      {"POST", "/ok", "POST", "null"},
      {"", "/ok", "PUT", "null"},
      {"patch", "/vazio", "patch", "null"},
      {"PU T", "/ok", "PUT", "null"},
      {"PUT\r\nX: 1", "/ok", "PUT", "null"},
      {"PUT", "/negado", "PUT", "O envio do arquivo falhou (403)."},
      {"POST", "/erro", "POST", "O envio do arquivo falhou (500)."},
      {"PUT", "/sem-rota", "PUT", "O envio do arquivo falhou (404)."},
  };
  for (const auto& c : casos) {
    const size_t antes = servidor.total_de_pedidos();
    auto r = subir("ab", servidor.url(c.caminho), c.metodo);
    EXPECT_EQ(r.texto, c.resposta) << c.metodo << " " << c.caminho;
    ASSERT_EQ(servidor.total_de_pedidos(), antes + 1);
    auto p = servidor.pedidos().back();
    EXPECT_EQ(p.metodo, c.enviado);
    EXPECT_EQ(p.corpo, "principal");
    EXPECT_EQ(p.cabecalho("content-type"), nullptr);
    EXPECT_EQ(p.cabecalho("expect"), nullptr);
    EXPECT_EQ(p.cabecalho("accept"), nullptr);
  }

  // The thumbnail, whatever `mime` says.
  ASSERT_TRUE(subir("ab", servidor.url("/ok"), "PUT", Json::object(), true, "application/pdf").ok);
  EXPECT_EQ(servidor.pedidos().back().corpo, "mini");
  // A caller's own Accept is sent as given.
  ASSERT_TRUE(subir("ab", servidor.url("/ok"), "PUT", {{"Accept", "text/plain"}}).ok);
  EXPECT_EQ(*servidor.pedidos().back().cabecalho("accept"), "text/plain");
}

TEST_F(Subir, RecusasAntesDoServidor) {
  gravar(pasta() / "ab.png", "principal");
  servidor.servir("/ok", ServidorHttp::Resposta::texto(200, "ok"));
  const std::string sem_conexao = "Sem conexão para enviar o arquivo.";
  for (const Json& cab : {Json{{"x-a", "1\r\nX-Injetado: 2"}}, Json{{"x-a", "1\n"}}, Json{{"x-a", std::string("a\0b", 3)}},
                          Json{{"x a", "1"}}, Json{{"", "1"}}, Json{{"x:a", "1"}}, Json{{"nome\r\n", "1"}}}) {
    EXPECT_EQ(subir("ab", servidor.url("/ok"), "PUT", cab).texto, sem_conexao) << cab.dump();
  }
  EXPECT_EQ(servidor.total_de_pedidos(), 0u);

  PastaTemporaria fora;
  const auto alvo = fora.caminho() / "escrito";
  EXPECT_EQ(subir("ab", "file://" + alvo.string(), "PUT").texto, sem_conexao);
  EXPECT_FALSE(fs::exists(alvo));
  EXPECT_EQ(subir("ab", "não é url", "PUT").texto, sem_conexao);
  servidor.servir("/para-arquivo", ServidorHttp::Resposta::redirecionar(307, "file://" + alvo.string()));
  EXPECT_EQ(subir("ab", servidor.url("/para-arquivo"), "PUT").texto, sem_conexao);
  EXPECT_FALSE(fs::exists(alvo));

  std::string fechado;
  {
    ServidorHttp outro;
    fechado = outro.url("/ok");
  }
  EXPECT_EQ(subir("ab", fechado, "PUT").texto, sem_conexao);

  EXPECT_EQ(subir("cd", servidor.url("/ok"), "PUT").texto, "O arquivo não está mais neste computador.");
  EXPECT_EQ(subir("ab", servidor.url("/ok"), "PUT", Json::object(), true).texto,
            "O arquivo não está mais neste computador.");
  fechar_conta();
  EXPECT_EQ(subir("ab", servidor.url("/ok"), "PUT").texto, "Nenhuma conta aberta");
}

}  // namespace
}  // namespace quorla::testes
