// Ingestion of service messages: what is stored, what changes in conversations, and the answer.
#include <functional>
#include <map>
#include <set>

#include "banco/conversas.h"
#include "banco/ingestao.h"
#include "banco/mensagens.h"
#include "base_do_banco.h"
#include "mensagens_de_teste.h"

namespace quorla {
namespace {

Json j(const char* texto) { return Json::parse(texto); }

// A service message with id n in conversation c from sender s.
Json msg(int64_t n, const std::string& c = "c", const std::string& s = "x", Json extra = Json::object()) {
  Json m = {{"id", n},           {"publicId", "P" + std::to_string(n)}, {"conversationId", c}, {"senderId", s},
            {"type", "TEXT"},    {"content", "m" + std::to_string(n)},  {"createdAt", "t" + std::to_string(100 + n)},
            {"updatedAt", "u1"}, {"sender", {{"id", s}, {"name", "Nome " + s}}}};
  m.update(extra);
  return m;
}

class Ingestao : public testes::BaseDoBanco {
 protected:
  void SetUp() override { abrir_com_conversas("eu"); }
  void abrir_com_conversas(const std::string& conta) {
    abrir(conta);
    ok("gravar_conversas", {{"lista", j(R"([{"id":"c","lastReadMessageId":100,"updatedAt":"a0"},
                                            {"id":"m","isMuted":true}])")}});
  }
  Json ingerir(const std::vector<Json>& msgs, const char* fonte = "socket", Json aberta = nullptr) {
    return ok("ingerir", {{"msgs", Json(msgs)}, {"eu", "eu"}, {"aberta", aberta}, {"fonte", fonte}});
  }
  Json conversa(const std::string& id) { return ok("conversa", {{"id", id}}); }
  int64_t nao_lidas(const std::string& id = "c") { return conversa(id)["unreadCount"]; }
  std::optional<Json> mensagem(const std::string& chave) {
    return *com_conexao([&](banco::Conexao& c) { return banco::mensagem_por_chave(c, chave); });
  }
  std::string ultima_chave(const std::string& id = "c") {
    return texto("SELECT last_message_key FROM conversations WHERE id = '" + id + "'").value_or("<nenhuma>");
  }
  static Json vazio() { return j(R"({"conversas":[],"entregar":[],"faltando":[],"novas":[]})"); }
};

TEST_F(Ingestao, LoteVazioRespondeQuatroListasEmOrdem) {
  auto r = chamar("ingerir", {{"msgs", Json::array()}, {"eu", "eu"}, {"aberta", nullptr}, {"fonte", "sync"}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.texto, R"({"conversas":[],"entregar":[],"faltando":[],"novas":[]})");
}

TEST_F(Ingestao, NovaDeOutroNumaConversaGuardada) {
  auto r = ingerir({msg(120)});
  EXPECT_EQ(r["conversas"], j(R"(["c"])"));
  EXPECT_EQ(r["entregar"], j(R"([["c",120]])"));
  EXPECT_EQ(r["faltando"], Json::array());
  ASSERT_EQ(r["novas"].size(), 1u);
  EXPECT_EQ(r["novas"][0]["key"], "p:P120");
  EXPECT_EQ(r["novas"][0]["senderName"], "Nome x");
  EXPECT_FALSE(r["novas"][0].contains("sender"));
  EXPECT_EQ(nao_lidas(), 1);
  EXPECT_EQ(ultima_chave(), "p:P120");
  EXPECT_EQ(*texto("SELECT last_activity_at FROM conversations WHERE id = 'c'"), "t220");
  EXPECT_EQ(conversa("c")["updatedAt"], "u1");
  // The sender is stored as a user.
  EXPECT_EQ(ok("usuarios"), j(R"([{"id":"x","name":"Nome x"}])"));
}

TEST_F(Ingestao, DecisoesPorCaso) {
  struct Caso {
    const char* nome;
    std::vector<Json> msgs;
    const char* fonte;
    Json aberta;
    int64_t nao_lidas;      // of both conversations afterwards
    const char* entregar;
    size_t novas;
  } casos[] = {
      {"aberta: sem não lida, entregue e notificada", {msg(120)}, "socket", "c", 0, R"([["c",120]])", 1},
      {"outra aberta", {msg(120)}, "socket", "m", 1, R"([["c",120]])", 1},
      {"duas no mesmo lote: um par com a maior", {msg(107), msg(109)}, "sync", nullptr, 2, R"([["c",109]])", 0},
      {"sync: sem notificar", {msg(120)}, "sync", nullptr, 1, R"([["c",120]])", 0},
      {"ack: como sync", {msg(120)}, "ack", nullptr, 1, R"([["c",120]])", 0},
      {"page: nada além de guardar", {msg(120)}, "page", nullptr, 0, "[]", 0},
      {"silenciada: não lida e entregue, sem aviso", {msg(120, "m")}, "socket", nullptr, 1, R"([["m",120]])", 0},
      {"de sistema", {msg(120, "c", "x", {{"type", "SYSTEM"}})}, "socket", nullptr, 0, R"([["c",120]])", 0},
      {"abaixo da marca de leitura", {msg(90)}, "socket", nullptr, 0, R"([["c",90]])", 1},
      {"minha", {msg(120, "c", "eu")}, "socket", nullptr, 0, "[]", 0},
      {"apagada ao chegar", {msg(120, "c", "x", {{"deletedAt", "d"}})}, "socket", nullptr, 0, R"([["c",120]])", 0},
      {"sem remetente conta como de outros", {[] { Json m = msg(120); m.erase("senderId"); return m; }()}, "socket",
       nullptr, 1, R"([["c",120]])", 1},
  };
  for (const auto& c : casos) {
    sql("DELETE FROM messages; UPDATE conversations SET unread_count = 0, last_message_key = NULL;");
    auto r = ingerir(c.msgs, c.fonte, c.aberta);
    EXPECT_EQ(numero("SELECT SUM(unread_count) FROM conversations"), c.nao_lidas) << c.nome;
    EXPECT_EQ(r["entregar"], j(c.entregar)) << c.nome;
    EXPECT_EQ(r["novas"].size(), c.novas) << c.nome;
  }
}

TEST_F(Ingestao, AbaixoDaMarcaAindaAtualizaAConversa) {
  ingerir({msg(90)});
  EXPECT_EQ(nao_lidas(), 0);
  EXPECT_EQ(ultima_chave(), "p:P90");
}

TEST_F(Ingestao, PaginaNaoAtualizaAConversa) {
  auto r = ingerir({msg(120), msg(5, "desconhecida")}, "page");
  EXPECT_EQ(r["conversas"], j(R"(["c","desconhecida"])"));
  EXPECT_EQ(r["faltando"], j(R"(["desconhecida"])"));
  EXPECT_EQ(ultima_chave(), "<nenhuma>");
  EXPECT_TRUE(mensagem("p:P120"));
}

TEST_F(Ingestao, ConversaDesconhecidaEmFaltando) {
  auto r = ingerir({msg(5, "z2"), msg(6, "z1"), msg(7, "z2")});
  EXPECT_EQ(r, j(R"({"conversas":["z1","z2"],"entregar":[],"faltando":["z1","z2"],"novas":[]})"));
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages WHERE conversation_id LIKE 'z%'"), 3);
  EXPECT_EQ(numero("SELECT COUNT(*) FROM conversations"), 2);
}

TEST_F(Ingestao, RepeticaoNaoMudaNada) {
  ingerir({msg(120)});
  EXPECT_EQ(ingerir({msg(120)}), vazio());
  EXPECT_EQ(nao_lidas(), 1);
  // A purged copy that repeats times, favourite and reactions is kept whatever its content.
  EXPECT_EQ(ingerir({msg(120, "c", "x", {{"purged", true}, {"content", nullptr}})}), vazio());
  EXPECT_EQ((*mensagem("p:P120"))["content"], "m120");
}

TEST_F(Ingestao, CopiaDoServicoSubstituiAPendente) {
  com_conexao([&](banco::Conexao& c) {
    return banco::gravar_mensagem(c, j(R"({"key":"eu:c1","id":null,"publicId":null,"clientMessageId":"c1",
        "conversationId":"c","senderId":"eu","type":"TEXT","content":"oi","createdAt":"t9","localStatus":"SENDING",
        "envio":{"tentativas":1}})"));
  });
  auto r = ingerir({msg(130, "c", "eu", {{"clientMessageId", "c1"}, {"content", "oi"}})});
  EXPECT_EQ(r, j(R"({"conversas":["c"],"entregar":[],"faltando":[],"novas":[]})"));
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages"), 1);
  auto m = *mensagem("eu:c1");
  EXPECT_TRUE(m["localStatus"].is_null());
  EXPECT_EQ(m["id"], 130);
  EXPECT_FALSE(m.contains("envio"));
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages WHERE local_status IS NOT NULL"), 0);
  EXPECT_EQ(nao_lidas(), 0);
}

TEST_F(Ingestao, DuplicadaFundidaNaLinhaDoIdDoServidor) {
  ingerir({msg(140)}, "sync");  // stored as p:P140
  com_conexao([&](banco::Conexao& c) {
    return banco::gravar_mensagem(c, j(R"({"key":"x:k","clientMessageId":"k","senderId":"x","conversationId":"c",
        "localStatus":"PENDING","hidden":true})"));
  });
  auto r = ingerir({msg(140, "c", "x", {{"clientMessageId", "k"}, {"content", "editada"}, {"editedAt", "e"}})});
  EXPECT_EQ(r["conversas"], j(R"(["c"])"));
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages"), 1);
  auto m = *mensagem("p:P140");
  EXPECT_EQ(m["content"], "editada");
  EXPECT_EQ(m["hidden"], true);  // the deleted duplicate was hidden
  EXPECT_FALSE(mensagem("x:k"));
  // Even when nothing else changed, deleting the duplicate reports the message.
  com_conexao([&](banco::Conexao& c) {
    return banco::gravar_mensagem(c, j(R"({"key":"x:k","clientMessageId":"k","senderId":"x","localStatus":"PENDING"})"));
  });
  r = ingerir({msg(140, "c", "x", {{"clientMessageId", "k"}, {"content", "editada"}, {"editedAt", "e"}})});
  EXPECT_EQ(r["conversas"], j(R"(["c"])"));
  EXPECT_FALSE(mensagem("x:k"));
}

TEST_F(Ingestao, AtualizacoesEAntigas) {
  ingerir({msg(120), msg(121)}, "sync");
  const std::string ultima = ultima_chave();
  // Same updatedAt, other reactions: stored and listed, but the conversation is left alone.
  auto r = ingerir({msg(120, "c", "x", {{"reactions", j(R"([{"r":"+1"}])")}, {"updatedAt", "u1"}})});
  EXPECT_EQ(r["conversas"], j(R"(["c"])"));
  EXPECT_EQ((*mensagem("p:P120"))["reactions"], j(R"([{"r":"+1"}])"));
  EXPECT_EQ(conversa("c")["updatedAt"], "u1");

  // An older copy with other content: kept, nothing reported.
  EXPECT_EQ(ingerir({msg(120, "c", "x", {{"content", "velho"}, {"updatedAt", "u0"}})}), vazio());
  EXPECT_EQ((*mensagem("p:P120"))["content"], "m120");

  // An edit updates the conversation's updatedAt (the last message stays the newer one).
  ingerir({msg(120, "c", "x", {{"content", "novo"}, {"updatedAt", "u5"}, {"editedAt", "e"}})});
  EXPECT_EQ(conversa("c")["updatedAt"], "u5");
  EXPECT_EQ(ultima_chave(), ultima);
  EXPECT_EQ(nao_lidas(), 2);  // updates never add unread
}

TEST_F(Ingestao, ApagadaContinuaApagada) {
  ingerir({msg(120)}, "sync");
  auto r = ingerir({msg(120, "c", "x", {{"deletedAt", "d"}, {"updatedAt", "u0"}})});
  EXPECT_EQ(r["conversas"], j(R"(["c"])"));
  auto m = *mensagem("p:P120");
  EXPECT_TRUE(m["content"].is_null());
  EXPECT_EQ(m["deletedAt"], "d");
  EXPECT_EQ(r["novas"], Json::array());
  // A later copy without deletedAt is kept out.
  EXPECT_EQ(ingerir({msg(120, "c", "x", {{"updatedAt", "u9"}})}), vazio());
  EXPECT_TRUE((*mensagem("p:P120"))["content"].is_null());
}

TEST_F(Ingestao, FalhaNoTerceiroDesfazOLote) {
  // A row that takes the third message's server id as it is written.
  sql("CREATE TRIGGER rouba BEFORE INSERT ON messages WHEN NEW.key = 'p:P3' BEGIN "
      "INSERT INTO messages (key, id, conversation_id, sender_id, type, created_at, updated_at, data) "
      "VALUES ('outra', NEW.id, 'c', 'x', 'TEXT', '', '', '{}'); END;");
  auto r = chamar("ingerir", {{"msgs", {msg(1), msg(2), msg(3)}}, {"eu", "eu"}, {"aberta", nullptr}, {"fonte", "sync"}});
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.texto, "UNIQUE constraint failed: messages.id");
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages"), 0);
  EXPECT_EQ(nao_lidas(), 0);
  sql("DROP TRIGGER rouba;");
  EXPECT_EQ(ingerir({msg(1)}, "sync")["entregar"], j(R"([["c",1]])"));
}

TEST_F(Ingestao, CommitQueFalhaNaoPrendeOBanco) {
  // A deferred foreign key makes COMMIT itself fail, leaving the engine inside the transaction.
  sql("CREATE TABLE pai (id INTEGER PRIMARY KEY); "
      "CREATE TABLE filho (p INTEGER REFERENCES pai(id) DEFERRABLE INITIALLY DEFERRED); "
      "CREATE TRIGGER orfao AFTER INSERT ON messages BEGIN INSERT INTO filho VALUES (NEW.id); END;");
  auto r = chamar("ingerir", {{"msgs", Json::array({msg(1)})}, {"eu", "eu"}, {"aberta", nullptr}, {"fonte", "sync"}});
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.texto, "FOREIGN KEY constraint failed");
  sql("DROP TRIGGER orfao;");
  // The store is usable again without reopening: the next transaction starts and commits.
  EXPECT_EQ(ingerir({msg(2)}, "sync")["entregar"], j(R"([["c",2]])"));
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages"), 1);
}

TEST_F(Ingestao, DadosIlegiveisNaoTravamALinha) {
  // Stored first without a client id (key p:P7), its data text then damaged.
  ingerir({msg(7)}, "sync");
  sql("UPDATE messages SET data = 'quebrado' WHERE key = 'p:P7';");
  // The service's copy now carries a client id, so its own key would be x:c7.
  for (int vez = 0; vez < 2; ++vez) {
    auto r = ingerir({msg(7, "c", "x", {{"clientMessageId", "c7"}, {"updatedAt", "u2"}})}, "sync");
    EXPECT_EQ(numero("SELECT COUNT(*) FROM messages"), 1) << vez;
  }
  auto m = *mensagem("p:P7");
  EXPECT_EQ(m["key"], "p:P7");
  EXPECT_EQ(m["content"], "m7");
}

TEST_F(Ingestao, UltimaEmbutidaAntesDaMensagemAindaEhNova) {
  // The sync pass: a conversations page carrying the last message, then the same message as a message.
  const Json m = msg(150);
  ok("gravar_conversas", {{"lista", {{{"id", "c"}, {"lastReadMessageId", 100}, {"lastMessage", m}}}}});
  ok("gravar_conversas", {{"lista", {{{"id", "c"}, {"lastReadMessageId", 100}, {"lastMessage", m}}}}});
  // What commands answer carries no trace of how the row came in.
  auto lista = ok("conversas");
  EXPECT_FALSE(lista[0]["lastLocal"].contains("soComoUltima")) << lista[0]["lastLocal"];
  auto r = ingerir({m}, "socket");
  EXPECT_EQ(r["entregar"], j(R"([["c",150]])"));
  ASSERT_EQ(r["novas"].size(), 1u);
  EXPECT_FALSE(r["novas"][0].contains("soComoUltima"));
  EXPECT_EQ(r["novas"][0], lista[0]["lastLocal"]);
  EXPECT_EQ(nao_lidas(), 1);
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages WHERE json_type(data, '$.soComoUltima') IS NOT NULL"), 0);
  // Only the first time.
  EXPECT_EQ(ingerir({m}, "socket"), vazio());

  // The channel: "conversation:updated" with a newer copy, then "message:new".
  const Json m2 = msg(151, "c", "x", {{"updatedAt", "u2"}});
  ok("gravar_conversas", {{"lista", {{{"id", "c"}, {"lastMessage", msg(151)}}}}});
  r = ingerir({m2}, "socket");
  EXPECT_EQ(r["entregar"], j(R"([["c",151]])"));
  EXPECT_EQ(r["novas"].size(), 1u);

  // A message that a batch already delivered is not new again when a conversation embeds it.
  ok("gravar_conversas", {{"lista", {{{"id", "c"}, {"lastMessage", m2}}}}});
  EXPECT_EQ(ingerir({m2}, "socket"), vazio());
}

TEST_F(Ingestao, JsonFundoDemaisRecusado) {
  std::string fundo;
  for (int i = 0; i < 600; ++i) fundo += "[";
  for (int i = 0; i < 600; ++i) fundo += "]";
  std::string args = R"({"msgs":[{"id":1,"content":)" + fundo + R"(}],"eu":"eu","aberta":null,"fonte":"sync"})";
  auto r = testes::chamar(ctx, "ingerir", args);
  ASSERT_FALSE(r.ok);
  EXPECT_NE(r.texto.find("aninhado demais"), std::string::npos) << r.texto;
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages"), 0);
  // A stored text that deep reads as an empty object.
  sql("INSERT INTO messages (key, conversation_id, sender_id, type, created_at, updated_at, data) VALUES "
      "('fundo', 'c', 'x', 'TEXT', '', '', '" + fundo + "');");
  EXPECT_EQ(*mensagem("fundo"), j(R"({"localStatus":null,"hidden":false,"isFavorite":false})"));
}

TEST_F(Ingestao, RecomporConversa) {
  ingerir({msg(120), msg(121)}, "sync");
  EXPECT_EQ(ultima_chave(), "p:P121");
  sql("UPDATE messages SET hidden = 1 WHERE id = 121;");
  auto r = com_conexao([&](banco::Conexao& c) { return banco::recompor_conversa(c, "c"); });
  ASSERT_TRUE(r.ok()) << r.erro();
  EXPECT_EQ(ultima_chave(), "p:P120");
  EXPECT_EQ(*texto("SELECT last_activity_at FROM conversations WHERE id = 'c'"), "t221");
  EXPECT_EQ(nao_lidas(), 2);
  EXPECT_TRUE(com_conexao([&](banco::Conexao& c) { return banco::recompor_conversa(c, "nenhuma"); }).ok());
}

}  // namespace
}  // namespace quorla

namespace quorla {
namespace {

// A batch leaves the conversations exactly as the same messages ingested one at a time.
TEST_F(Ingestao, LoteIgualAMensagensUmaAUma) {
  std::vector<Json> msgs = {msg(120), msg(118), msg(121, "c", "eu"), msg(5, "m"), msg(122, "c", "x", {{"type", "SYSTEM"}}),
                            msg(99), msg(7, "z"), msg(6, "m", "y", {{"createdAt", "t999"}}),
                            msg(120, "c", "x", {{"content", "editada"}, {"editedAt", "e"}, {"updatedAt", "u9"}}),
                            msg(118, "c", "x", {{"deletedAt", "d"}, {"updatedAt", "u8"}})};
  // The conversation of the first store also starts with a last message of its own.
  ingerir({msg(110)}, "sync");
  auto sozinhas = [&] {
    for (const auto& m : msgs) ingerir({m}, "sync", "m");
    return std::pair(ok("conversas"), ok("total_nao_lidas"));
  };
  auto um_lote = sozinhas();
  ok("banco_abrir", {{"usuario", "lote"}});
  ok("gravar_conversas", {{"lista", j(R"([{"id":"c","lastReadMessageId":100,"updatedAt":"a0"},{"id":"m","isMuted":true}])")}});
  ingerir({msg(110)}, "sync");
  ingerir(msgs, "sync", "m");
  EXPECT_EQ(ok("conversas"), um_lote.first);
  EXPECT_EQ(ok("total_nao_lidas"), um_lote.second);
  // In c: 110, 120 and 118 (99 is below the mark, 121 is mine, 122 a system message); m is the open one.
  EXPECT_EQ(nao_lidas("c"), 3);
  EXPECT_EQ(nao_lidas("m"), 0);
}

}  // namespace
}  // namespace quorla

namespace quorla {
namespace {

TEST_F(Ingestao, RemetentesGuardadosComoUsuarios) {
  gravar_usuarios({{{"id", "u"}, {"name", "Antes"}, {"x", 1}}});
  auto com = [](Json remetente) { return msg(0, "c", "u", {{"sender", remetente}}); };
  std::vector<Json> lote;
  int64_t id = 200;
  for (Json r : {Json{{"id", "u"}, {"name", "A"}, {"bio", "b"}}, Json{{"id", "u"}, {"name", "B"}, {"bio", nullptr}},
                 Json{{"id", "u"}, {"name", "A"}, {"bio", "b"}}, Json{{"id", "v"}}, Json{{"name", "sem id"}},
                 Json{{"id", "w"}, {"name", "W"}}}) {
    Json m = com(r);
    m["id"] = id;
    m["publicId"] = "P" + std::to_string(id++);
    lote.push_back(m);
  }
  ingerir(lote, "sync");
  std::map<std::string, Json> por_id;
  for (auto& u : ok("usuarios")) por_id[u["id"]] = u;
  EXPECT_EQ(por_id.size(), 2u);
  EXPECT_EQ(por_id["u"], j(R"({"id":"u","name":"A","bio":"b","x":1})"));
  EXPECT_EQ(por_id["w"], j(R"({"id":"w","name":"W"})"));
}

}  // namespace
}  // namespace quorla

namespace quorla {
namespace {

// The answers of one call each, joined as one batch answers.
Json juntar(const std::vector<Json>& respostas) {
  std::set<std::string> conversas, faltando;
  std::map<std::string, int64_t> entregar;
  Json novas = Json::array();
  for (const auto& r : respostas) {
    for (const auto& c : r["conversas"]) conversas.insert(c.get<std::string>());
    for (const auto& c : r["faltando"]) faltando.insert(c.get<std::string>());
    for (const auto& e : r["entregar"]) {
      auto [it, novo] = entregar.emplace(e[0].get<std::string>(), e[1].get<int64_t>());
      if (!novo) it->second = std::max(it->second, e[1].get<int64_t>());
    }
    for (const auto& m : r["novas"]) novas.push_back(m);
  }
  Json entregas = Json::array();
  for (const auto& [c, id] : entregar) entregas.push_back(Json::array({c, id}));
  return {{"conversas", conversas}, {"entregar", entregas}, {"faltando", faltando}, {"novas", novas}};
}

// Batches whose messages meet each other in a conversation leave the rows and answers that the same messages
// leave one call at a time: the batch orders its own messages from what it wrote, the calls read them back.
TEST_F(Ingestao, LoteIgualAUmaAUmaEmOrdensDificeis) {
  std::string conta;  // the store of the run in progress
  struct Caso {
    const char* nome;
    std::function<void()> antes;
    std::vector<Json> msgs;
  } casos[] = {
      {"crescentes", nullptr, {msg(120), msg(121), msg(122, "c", "eu"), msg(123)}},
      {"uma antiga depois das novas", nullptr, {msg(121), msg(120), msg(122, "c", "x", {{"createdAt", "t0"}}), msg(119)}},
      {"a pendente substituída, depois uma mais velha",
       [&] {
         ok("inserir_local", {{"mensagem", testes::pendente("c1", "c", "t300")}});
       },
       {msg(130, "c", "eu", {{"clientMessageId", "c1"}}), msg(129), msg(131)}},
      {"a última oculta",
       [&] {
         ingerir({msg(125)}, "sync");
         sql("UPDATE messages SET hidden = 1 WHERE id = 125;", conta);
       },
       {msg(124), msg(126), msg(123)}},
      {"apagada no mesmo lote", nullptr,
       {msg(122), msg(123), msg(123, "c", "x", {{"deletedAt", "d"}, {"updatedAt", "u2"}}), msg(121)}},
      {"a última era a duplicada apagada",
       [&] {
         ingerir({msg(140)}, "sync");
         ok("inserir_local", {{"mensagem", testes::pendente("k", "c", "t900", {{"key", "x:k"}, {"senderId", "x"}})}});
       },
       {msg(140, "c", "x", {{"clientMessageId", "k"}, {"editedAt", "e"}, {"updatedAt", "u2"}}), msg(139)}},
      {"duas conversas e uma desconhecida, intercaladas", nullptr,
       {msg(120), msg(5, "m"), msg(119), msg(7, "z"), msg(6, "m", "y"), msg(121)}},
  };
  auto linhas = [&](const char* tabela, const char* colunas, const char* ordem) {
    return texto(std::string("SELECT group_concat(l, char(10)) FROM (SELECT ") + colunas + " AS l FROM " + tabela +
                 " ORDER BY " + ordem + ")", conta)
        .value_or("");
  };
  const char* da_conversa =
      "quote(id) || quote(type) || quote(title) || quote(peer_id) || is_pinned || is_archived || is_muted || "
      "unread_count || quote(last_read_message_id) || quote(delivered_up_to_id) || quote(read_up_to_id) || "
      "quote(last_activity_at) || quote(last_message_key) || quote(left_at) || quote(data)";
  const char* da_mensagem = "quote(key) || quote(id) || quote(local_status) || hidden || quote(data)";
  int n = 0;
  for (const auto& caso : casos) {
    std::vector<std::string> resultados[2];
    Json respostas[2];
    for (int lote = 0; lote < 2; ++lote) {
      conta = "caso" + std::to_string(n++);
      abrir_com_conversas(conta);
      ingerir({msg(110)}, "sync");
      if (caso.antes) caso.antes();
      if (lote) {
        respostas[lote] = ingerir(caso.msgs, "socket", "m");
      } else {
        std::vector<Json> uma_a_uma;
        for (const auto& m : caso.msgs) uma_a_uma.push_back(ingerir({m}, "socket", "m"));
        respostas[lote] = juntar(uma_a_uma);
      }
      resultados[lote] = {linhas("conversations", da_conversa, "id"), linhas("messages", da_mensagem, "key")};
    }
    EXPECT_EQ(resultados[1], resultados[0]) << caso.nome;
    EXPECT_EQ(respostas[1], respostas[0]) << caso.nome;
  }
}

// What the batch says it left under each key is what the store holds there.
TEST_F(Ingestao, ChavesDoLoteDizemOQueFicouGuardado) {
  ingerir({msg(140), msg(141)}, "sync");
  com_conexao([&](banco::Conexao& c) {
    return banco::gravar_mensagem(c, j(R"({"key":"x:k","clientMessageId":"k","senderId":"x","conversationId":"c",
        "localStatus":"PENDING"})"));
  });
  // The conversation embeds a message before any batch delivers it: the batch only clears its mark.
  ok("gravar_conversas", {{"lista", {{{"id", "c"}, {"lastMessage", msg(150)}}}}});
  const std::vector<Json> lote = {
      msg(160),                                                                       // new
      msg(160, "c", "x", {{"content", "de novo"}, {"updatedAt", "u2"}}),               // the same key again
      msg(140, "c", "x", {{"clientMessageId", "k"}, {"updatedAt", "u2"}}),             // merges x:k into p:P140
      msg(141, "c", "x", {{"updatedAt", "u0"}, {"content", "velha"}}),                 // an older copy: kept
      msg(150),                                                                       // its mark cleared
      msg(161, "c", "x", {{"createdAt", nullptr}}),
  };
  banco::ChavesDoLote chaves;
  auto itens = com_conexao([&](banco::Conexao& c) {
    return banco::ingerir_mensagens(c, lote, banco::OrigemDaIngestao::mensagens, true, &chaves);
  });
  ASSERT_TRUE(itens.ok()) << itens.erro();
  EXPECT_EQ(chaves.size(), 4u);  // p:P160, x:k (deleted), p:P140, p:P161
  for (const auto& [chave, indice] : chaves) {
    auto guardada = mensagem(chave);
    if (!indice) {
      EXPECT_FALSE(guardada) << chave;
      continue;
    }
    ASSERT_TRUE(guardada) << chave;
    EXPECT_EQ(*guardada, (*itens)[*indice].guardada) << chave;
  }
  EXPECT_EQ(chaves.at("p:P160"), std::optional<size_t>(1));
  EXPECT_EQ(chaves.at("x:k"), std::nullopt);
  EXPECT_FALSE(chaves.count("p:P141"));
  EXPECT_FALSE(chaves.count("p:P150"));
}

}  // namespace
}  // namespace quorla

namespace quorla {
namespace {

// A conversation row whose other columns a whole write would change is still written whole: a flag held as
// something else than 0 or 1 reads as false and is stored as 0, with or without a change of activity.
TEST_F(Ingestao, ColunasForaDaFormaReescritasPorInteiro) {
  for (int64_t id : {120, 90}) {  // newer than the last message, then older: activity raised, then kept
    sql("UPDATE conversations SET is_pinned = 2, is_archived = 7 WHERE id = 'c';");
    const int64_t antes = nao_lidas();
    ingerir({msg(100), msg(id)}, "sync");
    EXPECT_EQ(numero("SELECT is_pinned FROM conversations WHERE id = 'c'"), 0) << id;
    EXPECT_EQ(numero("SELECT is_archived FROM conversations WHERE id = 'c'"), 0) << id;
    EXPECT_EQ(nao_lidas(), antes + (id > 100 ? 1 : 0)) << id;
    EXPECT_EQ(ultima_chave(), "p:P120") << id;
    EXPECT_EQ(conversa("c")["isPinned"], false) << id;
  }
}

// A conversation row that does not read fails the batch as its own look-up does, and nothing stays.
TEST_F(Ingestao, ConversaIlegivelFalhaOLote) {
  sql("UPDATE conversations SET last_read_message_id = 'abc' WHERE id = 'c';");
  auto r = chamar("ingerir", {{"msgs", Json::array({msg(5, "m"), msg(120)})}, {"eu", "eu"}, {"aberta", nullptr},
                              {"fonte", "sync"}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages"), 0);
  sql("UPDATE conversations SET last_read_message_id = 100 WHERE id = 'c';");
  ingerir({msg(5, "m"), msg(120)}, "sync");
  EXPECT_EQ(nao_lidas(), 1);
  EXPECT_EQ(nao_lidas("m"), 1);
}

}  // namespace
}  // namespace quorla
