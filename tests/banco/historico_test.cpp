// The phone-history import against a real HTTP server on loopback, with packages sealed here with
// libsodium and zlib.
#include "banco/historico.h"

#include <future>

#include "apoio/pacote_de_teste.h"
#include "apoio/servidor_http.h"
#include "banco/historico_textos.h"
#include "base_do_banco.h"
#include "mensagens_de_teste.h"

namespace quorla {
namespace {

namespace t = banco::textos_historico;
using testes::do_servico;
using testes::instante;
using R = testes::ServidorHttp::Resposta;

Json documento(const Json& mensagens, const Json& extra = Json::object()) {
  Json d = {{"v", 1}, {"app", "quorla"}, {"userId", "eu"}, {"messages", mensagens}};
  d.update(extra);
  return d;
}

class Historico : public testes::BaseDoBanco {
 protected:
  testes::ServidorHttp servidor;
  testes::ChaveDeTeste chave = testes::chave_aleatoria();
  std::string chave_texto = testes::chave_em_texto(chave);
  int servidos = 0;

  void SetUp() override { abrir(); }

  // Serves `bytes` at a fresh path and answers its URL.
  std::string servir(std::string bytes) {
    std::string caminho = "/historico/" + std::to_string(++servidos);
    servidor.servir(caminho, R::texto(200, std::move(bytes), "application/octet-stream"));
    return servidor.url(caminho) + "?X-Assinatura=SEGREDO";
  }
  std::string servir_documento(const Json& doc) { return servir(testes::pacote(doc.dump(), chave)); }

  testes::Resposta importar(const std::string& url, const std::string& eu = "eu", std::string chave_usada = "") {
    if (chave_usada.empty()) chave_usada = chave_texto;
    return chamar("importar_historico", {{"chave", chave_usada}, {"url", url}, {"eu", eu}});
  }
  int64_t total_de_mensagens() { return numero("SELECT COUNT(*) FROM messages"); }
  Json mensagem(int64_t id) {
    return Json::parse(texto("SELECT data FROM messages WHERE id = " + std::to_string(id)).value_or("null"));
  }
  Json lista_de_conversas() {
    Json porId = Json::object();
    for (const auto& c : ok("conversas")) porId[c["id"].get<std::string>()] = c;
    return porId;
  }
};

TEST_F(Historico, ImportaUsuariosConversasNovasEMensagens) {
  ok("gravar_conversas", {{"lista", Json::array({testes::conversa_de_teste("c2")})}});
  ok("ingerir", {{"msgs", Json::array({do_servico(50, "c2"),
                                       do_servico(60, "c2", {{"purged", true}, {"content", nullptr}})})},
                 {"eu", "eu"}, {"aberta", nullptr}, {"fonte", "sync"}});
  ASSERT_EQ(mensagem(60)["unavailable"], true);

  Json um = do_servico(1, "c1", {{"key", "p:P1"}, {"localAttachments", {"x"}}, {"localStatus", "SENDING"},
                                 {"unavailable", true}});
  um.erase("sender");
  Json doc = documento(
      Json::array({um, do_servico(2, "c1", {{"key", "p:P2"}}), do_servico(50, "c2", {{"key", "p:P50"}, {"content", "troca"}}),
                   do_servico(60, "c2", {{"key", "p:OUTRA"}, {"content", "recuperada"}}),
                   {{"key", "sem-id"}, {"conversationId", "c1"}}, {{"id", "3"}, {"key", "id-texto"}}}),
      {{"users", Json::array({{{"id", "u1"}, {"name", "Ana"}}, {{"id", "u2"}}})},
       {"conversations", Json::array({{{"id", "c1"}, {"type", "GROUP"}, {"title", "Nova"}},
                                      {{"id", "c2"}, {"type", "GROUP"}, {"title", "Mudada"}},
                                      {{"title", "sem id"}}})}});
  std::string url = servir_documento(doc);

  auto r = importar(url);
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, R"({"mensagens":3,"conversas":1})");

  Json m1 = mensagem(1);
  EXPECT_EQ(m1["localAttachments"], Json::array());
  EXPECT_TRUE(m1["localStatus"].is_null());
  EXPECT_FALSE(m1.contains("unavailable"));
  EXPECT_EQ(mensagem(50)["content"], "mensagem 50");  // a stored message stays as it is
  Json m60 = mensagem(60);
  EXPECT_EQ(m60["content"], "recuperada");
  EXPECT_EQ(m60["key"], "p:P60");  // replaces the placeholder under its key
  EXPECT_FALSE(m60.contains("unavailable"));
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages WHERE key IN ('p:OUTRA', 'sem-id', 'id-texto')"), 0);
  EXPECT_EQ(total_de_mensagens(), 4);

  EXPECT_EQ(numero("SELECT COUNT(*) FROM users WHERE id = 'u1'"), 1);
  EXPECT_EQ(numero("SELECT COUNT(*) FROM users WHERE id = 'u2'"), 0);
  auto conversas = lista_de_conversas();
  ASSERT_TRUE(conversas.contains("c1"));
  EXPECT_EQ(conversas["c1"]["title"], "Nova");
  EXPECT_EQ(conversas["c1"]["lastLocal"]["id"], 2);
  EXPECT_EQ(conversas["c2"]["title"], "Conversa c2");  // a stored conversation is not changed by the package
  EXPECT_EQ(conversas["c2"]["lastLocal"]["id"], 60);
  EXPECT_EQ(conversas.size(), 2u);

  // The same package again: nothing new, and the recomputed last messages are the same.
  auto antes = texto("SELECT group_concat(data, '|') FROM (SELECT data FROM messages ORDER BY key)");
  auto segunda = importar(url);
  ASSERT_TRUE(segunda.ok) << segunda.texto;
  EXPECT_EQ(segunda.texto, R"({"mensagens":0,"conversas":0})");
  EXPECT_EQ(texto("SELECT group_concat(data, '|') FROM (SELECT data FROM messages ORDER BY key)"), antes);
  EXPECT_EQ(lista_de_conversas()["c1"]["lastLocal"]["id"], 2);
}

TEST_F(Historico, DocumentoVazio) {
  auto r = importar(servir_documento(documento(Json::array())));
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, R"({"mensagens":0,"conversas":0})");
}

// A member named twice keeps its last value, as a parser of the whole text keeps it: the messages of the
// first "messages" are not stored, and neither is a message list that fails the document's checks.
TEST_F(Historico, MembroRepetidoValeOUltimo) {
  auto lista = [](std::initializer_list<int64_t> ids) {
    Json l = Json::array();
    for (auto id : ids) l.push_back(do_servico(id, "c1", {{"key", "p:P" + std::to_string(id)}}));
    return l.dump();
  };
  const std::string cabeca = R"({"v":1,"app":"quorla","userId":"eu","messages":)";
  auto r = importar(servir(testes::pacote(cabeca + lista({1, 2}) + R"(,"messages":)" + lista({3}) + "}", chave)));
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, R"({"mensagens":1,"conversas":0})");
  EXPECT_EQ(texto("SELECT group_concat(id) FROM messages"), "3");

  auto recusado = importar(servir(testes::pacote(cabeca + lista({4}) + R"(,"messages":{"x":1}})", chave)));
  EXPECT_FALSE(recusado.ok);
  EXPECT_EQ(recusado.texto, t::formato_desconhecido);
  EXPECT_EQ(total_de_mensagens(), 1);
}

// A server id the package repeats, under its key or another: the first stays, the second counts as stored.
TEST_F(Historico, IdRepetidoNoPacoteFicaOPrimeiro) {
  auto cache = [&] {
    return com_conexao([](banco::Conexao& c) -> Resultado<int64_t> {
      auto d = c.preparar("PRAGMA cache_size");
      if (!d) return d.falha();
      if (auto linha = d->passo(); !linha) return linha.falha();
      return d->inteiro(0);
    });
  };
  const auto antes = cache();
  ASSERT_TRUE(antes.ok());
  auto r = importar(servir_documento(documento(
      Json::array({do_servico(7, "c1", {{"key", "p:A"}, {"content", "primeira"}}),
                   do_servico(7, "c1", {{"key", "p:B"}, {"content", "segunda"}}),
                   do_servico(7, "c1", {{"key", "p:A"}, {"content", "terceira"}})}))));
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, R"({"mensagens":1,"conversas":0})");
  EXPECT_EQ(mensagem(7)["content"], "primeira");
  EXPECT_EQ(texto("SELECT group_concat(key) FROM messages"), "p:A");
  EXPECT_EQ(cache().valor(), antes.valor());  // the import's larger cache is let go
}

TEST_F(Historico, CadaFalhaNaSuaOrdem) {
  ok("ingerir", {{"msgs", Json::array({do_servico(7, "c")})}, {"eu", "eu"}, {"aberta", nullptr}, {"fonte", "sync"}});
  const std::string bom = testes::pacote(documento(Json::array({do_servico(1, "c")})).dump(), chave);
  auto alterado = [&](size_t i) {
    std::string p = bom;
    p[i] = char(p[i] ^ 0x40);
    return p;
  };
  auto com = [&](const Json& doc) { return testes::pacote(doc.dump(), chave); };
  std::string chave_padrao = chave_texto;  // the standard alphabet: only valid when no "-" or "_" occurs
  std::replace(chave_padrao.begin(), chave_padrao.end(), '-', '+');
  std::replace(chave_padrao.begin(), chave_padrao.end(), '_', '/');
  if (chave_padrao == chave_texto) chave_padrao = "+" + chave_texto.substr(1);

  struct Caso {
    const char* nome;
    std::string pacote;
    std::string chave;
    std::string erro;
  } casos[] = {
      // The key is checked only after the download, even for a package that is itself invalid.
      {"chave com =", "curto", chave_texto + "=", t::chave_invalida},
      {"chave padrão", bom, chave_padrao, t::chave_invalida},
      {"chave de 31 bytes", bom, chave_texto.substr(0, 42), t::chave_invalida},
      {"43 bytes", testes::selar("", chave).substr(0, 43), "", t::arquivo_invalido},
      {"outra mágica", "QRH0" + bom.substr(4), "", t::arquivo_invalido},
      {"44 bytes vazios", testes::selar("", chave), "", t::corrompido},
      {"cifra alterada", alterado(40), "", t::chave_errada},
      {"outra chave", testes::pacote(documento(Json::array()).dump(), testes::chave_aleatoria()), "", t::chave_errada},
      {"gzip ruim", testes::selar("isto não é gzip", chave), "", t::corrompido},
      {"json ruim", testes::selar(testes::gzip("{\"v\":1,"), chave), "", t::corrompido},
      {"v 1.0", testes::selar(testes::gzip(R"({"v":1.0,"app":"quorla","userId":"eu","messages":[]})"), chave), "",
       t::formato_desconhecido},
      {"v texto", com(documento(Json::array(), {{"v", "1"}})), "", t::formato_desconhecido},
      {"outro app", com(documento(Json::array(), {{"app", "outro"}})), "", t::formato_desconhecido},
      {"sem messages", com({{"v", 1}, {"app", "quorla"}, {"userId", "eu"}}), "", t::formato_desconhecido},
      {"outro usuário", com(documento(Json::array({do_servico(1, "c")}), {{"userId", "fulano"}})), "", t::outra_conta},
      {"sem userId", com({{"v", 1}, {"app", "quorla"}, {"messages", Json::array()}}), "", t::outra_conta},
  };
  for (const auto& c : casos) {
    size_t pedidos = servidor.total_de_pedidos();
    auto r = importar(servir(c.pacote), "eu", c.chave);
    EXPECT_FALSE(r.ok) << c.nome;
    EXPECT_EQ(r.texto, c.erro) << c.nome;
    EXPECT_EQ(servidor.total_de_pedidos(), pedidos + 1) << c.nome;
    EXPECT_EQ(total_de_mensagens(), 1) << c.nome;
  }
}

TEST_F(Historico, SoNaContaAbertaEComBancoAberto) {
  std::string url = servir_documento(documento(Json::array({do_servico(1, "c")})));
  // The document is ours, but the open store belongs to another account.
  abrir("outro");
  EXPECT_EQ(importar(url).texto, t::outra_conta);
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages", "outro"), 0);

  ok("banco_apagar", {{"usuario", "outro"}});
  EXPECT_EQ(importar(url).texto, "Banco local ainda não foi aberto");
  std::string de_outro = servir_documento(documento(Json::array(), {{"userId", "fulano"}}));
  EXPECT_EQ(importar(de_outro).texto, "Banco local ainda não foi aberto");

  abrir("eu");
  auto r = importar(url);
  EXPECT_TRUE(r.ok) << r.texto;
}

TEST_F(Historico, FalhasDoDownloadSemAUrl) {
  servidor.servir("/404", R::texto(404, "não"));
  servidor.servir("/500", R::texto(500, "erro"));
  servidor.servir("/304", R::texto(304, ""));
  servidor.servir("/201", R::texto(201, "curto"));
  auto url = [&](const char* c) { return servidor.url(c) + "?X-Assinatura=SEGREDO"; };
  EXPECT_EQ(importar(url("/404")).texto, "Não deu para baixar o histórico (404 Not Found)");
  EXPECT_EQ(importar(url("/500")).texto, "Não deu para baixar o histórico (500 Internal Server Error)");
  EXPECT_EQ(importar(url("/304")).texto, "Não deu para baixar o histórico (304 Not Modified)");
  EXPECT_EQ(importar(url("/201")).texto, t::arquivo_invalido);  // any 2xx goes on to the checks

  std::string fechado;
  {
    testes::ServidorHttp outro;
    fechado = outro.url("/x?X-Assinatura=SEGREDO");
  }
  for (const std::string& u : {fechado, std::string("ftp://127.0.0.1/x?X-Assinatura=SEGREDO"), std::string("nada")}) {
    auto r = importar(u);
    EXPECT_EQ(r.texto.rfind("Não deu para baixar o histórico: ", 0), 0u) << r.texto;
    EXPECT_EQ(r.texto.find("SEGREDO"), std::string::npos) << r.texto;
    EXPECT_GT(r.texto.size(), std::string("Não deu para baixar o histórico: ").size());
  }

  auto cortado = R::texto(200, std::string(5000, 'x'));
  cortado.cortar_apos = 100;
  servidor.servir("/cortado", cortado);
  auto r = importar(url("/cortado"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.texto.find("SEGREDO"), std::string::npos) << r.texto;
  EXPECT_EQ(r.texto.find("Não deu"), std::string::npos) << r.texto;  // a body failure: the client's text alone
}

TEST_F(Historico, LimitesDoPacoteDoDocumentoEDaTransferencia) {
  std::string grande(300000, ' ');
  std::string doc = documento(Json::array()).dump();
  grande.replace(0, doc.size(), doc);  // trailing blanks are valid JSON white space
  std::string url = servir(testes::pacote(grande, chave));

  banco::historico::Limites l;
  l.pacote_maximo = 100;  // the blanks compress to a few hundred bytes
  auto r = banco::historico::importar(estado, chave_texto, url, "eu", l);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), "O arquivo do histórico passa do limite de 0 MiB");

  l = {};
  l.documento_maximo = 100000;
  r = banco::historico::importar(estado, chave_texto, url, "eu", l);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), "O histórico descompactado passa do limite de 0 MiB");

  l = {};
  EXPECT_TRUE(banco::historico::importar(estado, chave_texto, url, "eu", l).ok());

  auto parado = R::texto(200, std::string(1000, 'x'));
  parado.segurar_apos = 10;
  servidor.servir("/parado", parado);
  l.transferencia.tempo_lento = std::chrono::seconds(1);
  l.transferencia.bytes_por_segundo = 1000;
  r = banco::historico::importar(estado, chave_texto, servidor.url("/parado?X-Assinatura=SEGREDO"), "eu", l);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().find("SEGREDO"), std::string::npos) << r.erro();
  servidor.liberar();
}

TEST_F(Historico, ComandosDoBancoRespondemDuranteODownload) {
  auto segurado = R::texto(200, testes::pacote(documento(Json::array({do_servico(1, "c")})).dump(), chave));
  segurado.segurar_apos = 20;
  servidor.servir("/lento", segurado);

  auto promessa = std::make_shared<std::promise<Saida>>();
  auto futuro = promessa->get_future();
  Json args = {{"chave", chave_texto}, {"url", servidor.url("/lento")}, {"eu", "eu"}};
  ASSERT_TRUE(despachar_comando(ctx, "importar_historico", ArgumentosJson{args.dump()},
                                [promessa](Saida s) { promessa->set_value(std::move(s)); }));
  ASSERT_TRUE(servidor.esperar_segurados(1));

  // The download is held open; the store keeps answering.
  EXPECT_TRUE(ok("conversas").is_array());
  ok("estado_gravar", {{"chave", "cursor"}, {"valor", "x"}});
  EXPECT_EQ(ok("estado_ler", {{"chave", "cursor"}}), "x");
  EXPECT_EQ(futuro.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);

  servidor.liberar();
  Saida s = futuro.get();
  ASSERT_TRUE(s.ok()) << s.erro();
  EXPECT_EQ(s->json, R"({"mensagens":1,"conversas":0})");
}

}  // namespace
}  // namespace quorla
