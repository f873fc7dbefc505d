// Conversation records: merging service conversations, the last message, patches, leaving, reading and
// the unread total.
#include <algorithm>
#include <chrono>
#include <future>
#include <set>

#include "banco/conversas.h"
#include "banco/json_leitura.h"
#include "banco/mensagens.h"
#include "banco/objeto_json.h"
#include "base_do_banco.h"

namespace quorla {
namespace {

Json j(const char* texto) { return Json::parse(texto); }

class Conversas : public testes::BaseDoBanco {
 protected:
  void SetUp() override { abrir(); }
  void gravar(const Json& lista) { ok("gravar_conversas", {{"lista", lista}}); }
  Json conversa(const std::string& id) { return ok("conversa", {{"id", id}}); }
  Json ingerir(const Json& msgs, const char* fonte = "sync", Json aberta = nullptr) {
    return ok("ingerir", {{"msgs", msgs}, {"eu", "eu"}, {"aberta", aberta}, {"fonte", fonte}});
  }
  std::string coluna(const std::string& expr, const std::string& id) {
    auto t = texto("SELECT quote(" + expr + ") FROM conversations WHERE id = '" + id + "'");
    return t.value_or("<sem linha>");
  }
};

TEST_F(Conversas, MembrosMantidosQuandoAusentes) {
  gravar(j(R"([{"id":"a","type":"GROUP","members":[{"userId":"u1"}]},
               {"id":"b","type":"GROUP","members":[{"userId":"u1"}]},
               {"id":"c","type":"GROUP","members":[{"userId":"u1"}]}])"));
  gravar(j(R"([{"id":"a","type":"GROUP"},{"id":"b","type":"GROUP","members":null},{"id":"c","type":"GROUP","members":[]}])"));
  EXPECT_EQ(conversa("a")["members"], j(R"([{"userId":"u1"}])"));
  EXPECT_EQ(conversa("b")["members"], j(R"([{"userId":"u1"}])"));
  EXPECT_EQ(conversa("c")["members"], Json::array());
}

TEST_F(Conversas, MarcasSoSobem) {
  gravar(j(R"([{"id":"a","deliveredUpToId":50,"readUpToId":40,"lastReadMessageId":45}])"));
  gravar(j(R"([{"id":"a","deliveredUpToId":30,"readUpToId":60}])"));
  auto c = conversa("a");
  EXPECT_EQ(c["deliveredUpToId"], 50);
  EXPECT_EQ(c["readUpToId"], 60);
  EXPECT_EQ(c["lastReadMessageId"], 45);
  gravar(j(R"([{"id":"n"}])"));
  EXPECT_TRUE(conversa("n")["readUpToId"].is_null());
  EXPECT_EQ(coluna("read_up_to_id", "n"), "NULL");
}

TEST_F(Conversas, RegraDasNaoLidas) {
  struct {
    const char* elemento;
    int64_t nao_lidas;
    int64_t lida;
  } casos[] = {
      {R"({"id":"a","lastReadMessageId":90,"unreadCount":7})", 2, 100},   // the service has not seen our reading
      {R"({"id":"a","lastReadMessageId":90})", 0, 100},                   // min(2, 0)
      {R"({"id":"a","lastReadMessageId":120,"unreadCount":7})", 7, 120},
      {R"({"id":"a","unreadCount":7})", 7, 100},
      {R"({"id":"a","lastReadMessageId":100,"unreadCount":-3})", 0, 100}, // negative stores 0
  };
  for (const auto& c : casos) {
    sql("DELETE FROM conversations;");
    gravar(j(R"([{"id":"a","lastReadMessageId":100,"unreadCount":2}])"));
    gravar(Json::array({j(c.elemento)}));
    auto conv = conversa("a");
    EXPECT_EQ(conv["unreadCount"], c.nao_lidas) << c.elemento;
    EXPECT_EQ(conv["lastReadMessageId"], c.lida) << c.elemento;
  }
}

TEST_F(Conversas, MembrosAusentesZeramAsColunas) {
  gravar(j(R"([{"id":"a","isPinned":true,"isArchived":true,"isMuted":true,"unreadCount":3,"leftAt":"t","title":"T"}])"));
  gravar(j(R"([{"id":"a","isPinned":"sim"}])"));
  auto c = conversa("a");
  EXPECT_EQ(c["isPinned"], false);
  EXPECT_EQ(c["isArchived"], false);
  EXPECT_EQ(c["isMuted"], false);
  EXPECT_EQ(c["unreadCount"], 0);
  EXPECT_TRUE(c["leftAt"].is_null());
  EXPECT_EQ(coluna("title", "a"), "NULL");
  EXPECT_EQ(coluna("type", "a"), "'DIRECT'");
  // Elements without a text id are skipped; the rest is stored.
  gravar(j(R"([{"id":5},{"title":"x"},7,{"id":"b"}])"));
  EXPECT_EQ(numero("SELECT COUNT(*) FROM conversations"), 2);
}

TEST_F(Conversas, UltimaMensagemEmbutida) {
  // A new conversation: its embedded message is stored and becomes the last one.
  gravar(j(R"([{"id":"a","updatedAt":"u","lastMessage":{"id":10,"publicId":"P10","conversationId":"a",
      "senderId":"x","createdAt":"t10","content":"oi"}},{"id":"b","createdAt":"cb"},{"id":"c"}])"));
  EXPECT_EQ(coluna("last_message_key", "a"), "'p:P10'");
  EXPECT_EQ(coluna("last_activity_at", "a"), "'t10'");
  EXPECT_EQ(coluna("last_message_key", "b"), "NULL");
  EXPECT_EQ(coluna("last_activity_at", "b"), "'cb'");
  EXPECT_EQ(coluna("last_activity_at", "c"), "''");
  EXPECT_TRUE(conversa("a")["lastMessage"].is_null());
  EXPECT_EQ(numero("SELECT json_type(data, '$.lastMessage') = 'null' FROM conversations WHERE id = 'a'"), 1);

  // An older embedded message does not replace a newer visible last one (but is stored).
  gravar(j(R"([{"id":"a","lastMessage":{"id":8,"publicId":"P8","conversationId":"a","createdAt":"t08"}}])"));
  EXPECT_EQ(coluna("last_message_key", "a"), "'p:P10'");
  EXPECT_EQ(coluna("last_activity_at", "a"), "'t10'");
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages WHERE key = 'p:P8'"), 1);

  // When the current one is hidden, the incoming one wins; activity only rises.
  sql("UPDATE messages SET hidden = 1 WHERE key = 'p:P10';");
  gravar(j(R"([{"id":"a","lastMessage":{"id":8,"publicId":"P8","conversationId":"a","createdAt":"t08"}}])"));
  EXPECT_EQ(coluna("last_message_key", "a"), "'p:P8'");
  EXPECT_EQ(coluna("last_activity_at", "a"), "'t10'");

  // A newer one wins and raises the activity.
  gravar(j(R"([{"id":"a","lastMessage":{"id":12,"publicId":"P12","conversationId":"a","createdAt":"t12"}}])"));
  EXPECT_EQ(coluna("last_message_key", "a"), "'p:P12'");
  EXPECT_EQ(coluna("last_activity_at", "a"), "'t12'");
}

// Messages bring rows up to date the same whether a row's stored text is the writer's own, whose members are
// then spliced, or the same text read as a document (a space in front keeps it off the splicing).
TEST_F(Conversas, AtualizadaIgualPeloTextoEPeloDocumento) {
  const Json lista = j(R"([
      {"id":"a","type":"GROUP","title":"Olá \"mundo\" \ud83d\ude00\n\u0001","draft":{"text":"x\ty","em":-5},
       "members":[{"userId":"u","user":{"id":"u","name":"Ü"}}],"isPinned":true,"unreadCount":3,"readUpToId":4,
       "leftAt":"t","updatedAt":"2024","zz":[[],{}]},
      {"id":"b","title":7,"updatedAt":12,"markedUnread":true,"isMuted":"sim"},
      {"id":"c","peerId":"p","lastReadMessageId":100,"deliveredUpToId":9,"updatedAt":"2030"},
      {"id":"d","updatedAt":"2020","isArchived":true}])");
  const Json msgs = j(R"([
      {"id":120,"publicId":"P120","conversationId":"a","senderId":"x","createdAt":"2025","updatedAt":"2025"},
      {"id":121,"publicId":"P121","conversationId":"b","senderId":"x","createdAt":"2019","updatedAt":"2019"},
      {"id":90,"publicId":"P90","conversationId":"c","senderId":"x","createdAt":"2021","updatedAt":"2031"},
      {"id":122,"publicId":"P122","conversationId":"a","senderId":"eu","createdAt":"2026","updatedAt":"2026"},
      {"id":5,"publicId":"P5","conversationId":"d","senderId":"x","createdAt":"é","updatedAt":"2020\n"}])");
  auto linhas = [&](const std::string& conta, bool como_documento) {
    abrir(conta);
    gravar(lista);
    // A negative count and a data text whose id is not the row's.
    sql("UPDATE conversations SET unread_count = -2 WHERE id = 'c';"
        "UPDATE conversations SET data = json_set(data, '$.id', 'outra') WHERE id = 'b';", conta);
    if (como_documento) sql("UPDATE conversations SET data = ' ' || data;", conta);
    ingerir(msgs);
    return texto("SELECT group_concat(l, char(10)) FROM (SELECT quote(id) || quote(type) || quote(title) || "
                 "quote(peer_id) || is_pinned || is_archived || is_muted || unread_count || "
                 "quote(last_read_message_id) || quote(delivered_up_to_id) || quote(read_up_to_id) || "
                 "quote(last_activity_at) || quote(last_message_key) || quote(left_at) || quote(data) AS l "
                 "FROM conversations ORDER BY id)", conta);
  };
  const auto pelo_texto = linhas("texto", false);
  std::vector<banco::MembroDeTopo> membros;
  EXPECT_TRUE(banco::membros_canonicos(*texto("SELECT data FROM conversations WHERE id = 'a'", "texto"), membros));
  const auto pelo_documento = linhas("documento", true);
  EXPECT_EQ(pelo_texto, pelo_documento);
  EXPECT_NE(pelo_texto->find("'{\"deliveredUpToId\":null,\"draft\":{\"em\":-5,\"text\":\"x\\ty\"},\"id\":\"a\""),
            std::string::npos)
      << *pelo_texto;
}

TEST_F(Conversas, UsuariosDosMembros) {
  gravar(j(R"([{"id":"a","members":[{"user":{"id":"u1","name":"Ana"}},{"user":"x"},{"userId":"u3"}]}])"));
  EXPECT_EQ(ok("usuarios"), j(R"([{"id":"u1","name":"Ana"}])"));
}

// A sync page's conversation is stored as itself with "lastMessage": null, its last message as a marked row
// whose text is the message alone, and the users of its members, or of the stored members when it has none.
TEST_F(Conversas, PaginaGuardaAConversaAUltimaEOsUsuarios) {
  const Json a = j(R"({"id":"a","type":"DIRECT","title":"Ana","updatedAt":"2025","unreadCount":2,"readUpToId":7,
      "deliveredUpToId":null,"lastReadMessageId":null,
      "members":[{"userId":"eu","user":{"id":"eu","name":"Eu"}},{"userId":"u1","user":{"id":"u1","name":"Ana"}}],
      "options":{"x":null},"lastMessage":{"id":7,"publicId":"P7","conversationId":"a","senderId":"u1",
      "sender":{"id":"u1","name":"Ana"},"createdAt":"2025","updatedAt":"2025","content":"oi"}})");
  gravar(Json::array({a, j(R"({"id":"b","members":[{"user":{"id":"u2","name":"Bia"}}]})")}));
  Json esperada = a;
  esperada["lastMessage"] = nullptr;
  EXPECT_EQ(*ler_json(*texto("SELECT data FROM conversations WHERE id = 'a'")), esperada);
  const Json ultima = *ler_json(*texto("SELECT data FROM messages WHERE id = 7"));
  EXPECT_EQ(ultima[banco::marca_so_como_ultima], true);
  EXPECT_EQ(ultima["content"], "oi");
  EXPECT_FALSE(ultima.contains("lastMessage"));
  auto usuarios = [&] {
    auto l = ok("usuarios");
    std::sort(l.begin(), l.end(), [](const Json& x, const Json& y) { return x["id"] < y["id"]; });
    return l;
  };
  EXPECT_EQ(usuarios(), j(R"([{"id":"eu","name":"Eu"},{"id":"u1","name":"Ana"},{"id":"u2","name":"Bia"}])"));
  // The stored members' users are written again from the stored copy.
  sql("UPDATE users SET name = 'x', data = '{\"id\":\"u1\",\"name\":\"x\"}' WHERE id = 'u1'");
  gravar(j(R"([{"id":"a","type":"DIRECT"},{"id":"c","members":[{"user":{"id":"u3","name":"Caio"}}]}])"));
  EXPECT_EQ(usuarios(),
            j(R"([{"id":"eu","name":"Eu"},{"id":"u1","name":"Ana"},{"id":"u2","name":"Bia"},{"id":"u3","name":"Caio"}])"));
  EXPECT_EQ(conversa("a")["members"], a["members"]);
  // The message's copy in the batch's answer leaves the mark out: its messages page still sees it as new.
  auto r = ingerir(Json::array({a["lastMessage"]}));
  EXPECT_EQ(r["entregar"], j(R"([["a",7]])"));
  EXPECT_FALSE(ler_json(*texto("SELECT data FROM messages WHERE id = 7"))->contains(banco::marca_so_como_ultima));
}

TEST_F(Conversas, ListaEmOrdemComUltimaLocal) {
  EXPECT_EQ(ok("conversas"), Json::array());
  gravar(j(R"([{"id":"velha","updatedAt":"2020"},{"id":"nova","updatedAt":"2024"},
               {"id":"fixada","updatedAt":"2000","isPinned":true},{"id":"arquivada","updatedAt":"2030","isArchived":true},
               {"id":"m","lastMessage":{"id":1,"publicId":"P1","conversationId":"m","createdAt":"2025","content":"oi"}}])"));
  auto lista = ok("conversas");
  std::vector<std::string> ids;
  for (auto& c : lista) ids.push_back(c["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"fixada", "arquivada", "m", "nova", "velha"}));
  EXPECT_EQ(lista[2]["lastLocal"]["content"], "oi");
  EXPECT_EQ(lista[2]["lastLocal"]["key"], "p:P1");
  EXPECT_FALSE(lista[2]["lastLocal"].contains("soComoUltima"));
  EXPECT_EQ(lista[2]["lastActivityAt"], "2025");
  EXPECT_TRUE(lista[3]["lastLocal"].is_null());
  // conversa has neither member.
  EXPECT_FALSE(conversa("m").contains("lastLocal"));
  EXPECT_FALSE(conversa("m").contains("lastActivityAt"));
  EXPECT_TRUE(conversa("nenhuma").is_null());
}

TEST_F(Conversas, ListaSoDasNomeadas) {
  gravar(j(R"([{"id":"velha","updatedAt":"2020"},{"id":"nova","updatedAt":"2024"},
               {"id":"fixada","updatedAt":"2000","isPinned":true},
               {"id":"m","lastMessage":{"id":1,"publicId":"P1","conversationId":"m","createdAt":"2025","content":"oi"}}])"));
  auto todas = ok("conversas");
  auto entrada = [&](const std::string& id) {
    for (auto& c : todas)
      if (c["id"] == id) return c;
    return Json();
  };
  struct {
    Json ids;
    std::vector<std::string> esperadas;  // in list order, whatever order they were asked in
  } casos[] = {
      {j(R"(["velha","m"])"), {"m", "velha"}},
      {j(R"(["velha","fixada","nenhuma"])"), {"fixada", "velha"}},  // unknown ids are passed over
      {j(R"(["m","m"])"), {"m"}},
      {Json::array(), {}},
  };
  for (auto& caso : casos) {
    auto lista = ok("conversas", {{"ids", caso.ids}});
    std::vector<std::string> ids;
    for (auto& c : lista) {
      ids.push_back(c["id"]);
      EXPECT_EQ(c, entrada(c["id"])) << "the entry is the whole list's own";
    }
    EXPECT_EQ(ids, caso.esperadas) << caso.ids.dump();
  }
  // Null is the whole list; anything but a list of texts is refused.
  EXPECT_EQ(ok("conversas", {{"ids", nullptr}}), todas);
  EXPECT_FALSE(chamar("conversas", {{"ids", "m"}}).ok);
  EXPECT_FALSE(chamar("conversas", {{"ids", j("[1]")}}).ok);
}

// Read in windows, piece after piece from the last entry's position, the list is the whole list: each entry
// once, in its order, even when entries tie on pinning and activity; with ids, a window of those.
TEST_F(Conversas, ListaEmJanelas) {
  Json lista = Json::array();
  for (int i = 0; i < 23; ++i) {
    Json c = {{"id", "c" + std::to_string(i)}, {"updatedAt", i % 4 == 0 ? "2020" : "202" + std::to_string(i % 10)}};
    if (i % 7 == 0) c["isPinned"] = true;
    lista.push_back(c);
  }
  gravar(lista);
  auto todas = ok("conversas");
  auto posicao = [](const Json& e) { return Json{{"id", e["id"]}, {"isPinned", e["isPinned"]}, {"lastActivityAt", e["lastActivityAt"]}}; };
  for (int limite : {1, 5, 23, 40}) {
    Json juntas = Json::array();
    Json apos = nullptr;
    for (int pedacos = 0; pedacos < 30; ++pedacos) {
      auto pedaco = ok("conversas", {{"limite", limite}, {"apos", apos}});
      ASSERT_LE(pedaco.size(), static_cast<size_t>(limite));
      for (auto& e : pedaco) juntas.push_back(e);
      if (pedaco.size() < static_cast<size_t>(limite)) break;
      apos = posicao(pedaco.back());
    }
    ASSERT_EQ(juntas.size(), todas.size()) << limite;
    for (size_t i = 0; i < juntas.size(); ++i) {
      EXPECT_EQ(juntas[i]["isPinned"], todas[i]["isPinned"]) << limite << " " << i;
      EXPECT_EQ(juntas[i]["lastActivityAt"], todas[i]["lastActivityAt"]) << limite << " " << i;
    }
    std::set<std::string> ids;
    for (auto& e : juntas) ids.insert(e["id"].get<std::string>());
    EXPECT_EQ(ids.size(), todas.size()) << limite;
  }
  // Entries are the whole list's own; a whole entry serves as the position too.
  auto primeiras = ok("conversas", {{"limite", 3}});
  auto seguintes = ok("conversas", {{"limite", 2}, {"apos", primeiras[1]}});
  EXPECT_EQ(seguintes[0], primeiras[2]);
  // A position alone reads to the end; a limit of 0 (or below) reads nothing; with ids, a window of them.
  auto em_ordem = ok("conversas", {{"limite", 100}});
  EXPECT_EQ(ok("conversas", {{"apos", posicao(em_ordem[20])}}), Json({em_ordem[21], em_ordem[22]}));
  EXPECT_EQ(ok("conversas", {{"limite", 0}}), Json::array());
  EXPECT_EQ(ok("conversas", {{"limite", -4}}), Json::array());
  auto nomeadas = ok("conversas", {{"ids", {"c3", "c1", "c2"}}, {"limite", 2}});
  ASSERT_EQ(nomeadas.size(), 2u);
  auto tres = ok("conversas", {{"ids", {"c1", "c2", "c3"}}});
  EXPECT_EQ(nomeadas[0], tres[0]);
  EXPECT_EQ(nomeadas[1], tres[1]);
  // Nulls are the whole list as before; malformed windows are refused.
  EXPECT_EQ(ok("conversas", {{"limite", nullptr}, {"apos", nullptr}}), todas);
  for (auto& errado : {Json{{"limite", "5"}}, Json{{"limite", 1.5}}, Json{{"apos", "c1"}}, Json{{"apos", {{"id", "c1"}}}},
                       Json{{"apos", {{"id", "c1"}, {"isPinned", 1}, {"lastActivityAt", "2020"}}}}})
    EXPECT_FALSE(chamar("conversas", errado).ok) << errado.dump();
}

// A compact list gives each whole entry's own members the list shows, in its order, and of the last message what
// a row reads; in the whole list, by ids and in windows alike. Without it (or with false or null), every answer
// is the whole one, byte for byte.
TEST_F(Conversas, ListaCompacta) {
  gravar(j(R"([{"id":"g","type":"GROUP","title":"Turma","avatarUrl":"https://x/a.png","description":"d","memberCount":2,
                "members":[{"userId":"u1","user":{"id":"u1","name":"Ana"}}],"myRights":{"deleteMessages":true},
                "options":{"slowModeSeconds":null},"draft":{"text":"quase","updatedAt":"2025"},"markedUnread":true,
                "unreadCount":3,"isMuted":true,"deliveredUpToId":4,"readUpToId":2,"lastReadMessageId":1,
                "lastMessage":{"id":7,"publicId":"P7","conversationId":"g","senderId":"u1","createdAt":"2025",
                  "type":"IMAGE","content":"na praia","sender":{"id":"u1","name":"Ana"},"reactions":[],"replyTo":null,
                  "attachments":[{"id":"a","url":"https://x/f","durationMs":3}],"meta":{"gif":true}}},
               {"id":"d","type":"DIRECT","title":"Bia","peerId":"u2","isSaved":true,"isPinned":true,"updatedAt":"2020"},
               {"id":"v","updatedAt":"2021"}])"));
  ASSERT_TRUE(ok("ingerir", {{"msgs", j(R"([{"id":9,"publicId":"P9","conversationId":"v","senderId":"eu","createdAt":"2024",
      "type":"STICKER","content":"","sticker":{"emoji":"x","url":"u"},"deletedAt":null}])")}, {"eu", "eu"}, {"aberta", nullptr},
      {"fonte", "socket"}}).is_object());
  const std::set<std::string> da_conversa = {"id", "type", "title", "peerId", "avatarUrl", "isSaved", "isPinned",
      "isArchived", "isMuted", "unreadCount", "markedUnread", "leftAt", "deliveredUpToId", "readUpToId", "draft",
      "lastActivityAt", "lastLocal"};
  const std::set<std::string> da_ultima = {"id", "type", "content", "senderId", "senderName", "createdAt", "deletedAt",
      "localStatus", "unavailable", "viewOnce", "live", "attachments", "meta", "sticker"};
  auto so = [](const Json& o, const std::set<std::string>& nomes) {
    Json r = Json::object();
    for (auto& [k, v] : o.items())
      if (nomes.count(k)) r[k] = v;
    return r;
  };
  auto compacta = [&](Json e) {
    e = so(e, da_conversa);
    if (e["lastLocal"].is_object()) e["lastLocal"] = so(e["lastLocal"], da_ultima);
    return e;
  };
  const auto inteiras = chamar("conversas");
  ASSERT_TRUE(inteiras.ok);
  auto todas = inteiras.json();
  ASSERT_EQ(todas.size(), 3u);
  ASSERT_TRUE(todas[2]["lastLocal"].contains("sticker"));
  auto compactas = ok("conversas", {{"compacta", true}});
  ASSERT_EQ(compactas.size(), todas.size());
  for (size_t i = 0; i < todas.size(); ++i) EXPECT_EQ(compactas[i], compacta(todas[i])) << i;
  EXPECT_EQ(compactas[1]["draft"], j(R"({"text":"quase","updatedAt":"2025"})"));
  EXPECT_EQ(compactas[1]["lastLocal"]["attachments"], todas[1]["lastLocal"]["attachments"]);
  EXPECT_FALSE(compactas[1].contains("members"));
  EXPECT_FALSE(compactas[1]["lastLocal"].contains("reactions"));
  // Member order is the whole entry's own (the texts are spliced, not rewritten).
  auto texto_compacto = chamar("conversas", {{"compacta", true}}).texto;
  EXPECT_LT(texto_compacto.find("\"isArchived\""), texto_compacto.find("\"title\""));
  // By ids and in windows.
  EXPECT_EQ(ok("conversas", {{"ids", {"v", "g"}}, {"compacta", true}}), Json({compactas[1], compactas[2]}));
  EXPECT_EQ(ok("conversas", {{"limite", 1}, {"apos", compactas[0]}, {"compacta", true}}), Json({compactas[1]}));
  // A stored text that is no object reads as the columns alone, compact too.
  ASSERT_TRUE((*estado.banco.travar())->executar_lote("UPDATE conversations SET data = 'x' WHERE id = 'v';").ok());
  auto estranha = ok("conversas", {{"ids", {"v"}}});
  EXPECT_EQ(ok("conversas", {{"ids", {"v"}}, {"compacta", true}}), Json({compacta(estranha[0])}));
  // Whole answers are unchanged; compacta must be a boolean.
  ASSERT_TRUE((*estado.banco.travar())->executar_lote("UPDATE conversations SET data = '{}' WHERE id = 'v';").ok());
  const auto de_novo = chamar("conversas").texto;
  for (const Json& nao : {Json(false), Json(nullptr)}) {
    EXPECT_EQ(chamar("conversas", {{"compacta", nao}}).texto, de_novo);
    EXPECT_EQ(chamar("conversas", {{"ids", {"g"}}, {"compacta", nao}}).texto, chamar("conversas", {{"ids", {"g"}}}).texto);
    EXPECT_EQ(chamar("conversas", {{"limite", 2}, {"compacta", nao}}).texto, chamar("conversas", {{"limite", 2}}).texto);
  }
  EXPECT_FALSE(chamar("conversas", {{"compacta", 1}}).ok);
  EXPECT_FALSE(chamar("conversas", {{"compacta", "sim"}}).ok);
}

// The list is read on a connection of its own: while a write holds the store (a sync page in the middle of its
// transaction), the read still answers, with what was last committed; it follows the account that is open.
TEST_F(Conversas, ListaLidaDuranteUmaEscritaEComAContaAberta) {
  gravar(j(R"([{"id":"a"}])"));
  auto escrita = estado.banco.travar();
  ASSERT_TRUE((*escrita)->executar_lote("BEGIN IMMEDIATE; INSERT INTO conversations (id, type, last_activity_at, data) "
                                        "VALUES ('b', 'DIRECT', '', '{}');").ok());
  auto lendo = std::async(std::launch::async, [&] { return chamar("conversas"); });
  const bool respondeu = lendo.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  ASSERT_TRUE((*escrita)->executar_lote("COMMIT;").ok());
  { auto solta = std::move(escrita); }
  ASSERT_TRUE(respondeu) << "the list read waited for the write";
  auto durante = lendo.get();
  ASSERT_TRUE(durante.ok) << durante.texto;
  ASSERT_EQ(durante.json().size(), 1u);
  EXPECT_EQ(durante.json()[0]["id"], "a");
  EXPECT_EQ(ok("conversas").size(), 2u) << "the commit is seen by the next read";

  abrir("outra");
  EXPECT_EQ(ok("conversas"), Json::array());
  ok("banco_apagar", {{"usuario", "outra"}});
  EXPECT_EQ(erro("conversas"), "Banco local ainda não foi aberto");
}

TEST_F(Conversas, DadosIlegiveisLidosComoObjetoVazio) {
  gravar(j(R"([{"id":"a","type":"GROUP","title":"T","isMuted":true}])"));
  sql("UPDATE conversations SET data = 'quebrado' WHERE id = 'a';");
  auto c = conversa("a");
  EXPECT_EQ(c, j(R"({"isPinned":false,"isArchived":false,"isMuted":true,"unreadCount":0,"lastReadMessageId":null,
                     "deliveredUpToId":null,"readUpToId":null,"leftAt":null})"));
  // Rewriting such a row from itself keeps its id: no row appears under the empty id.
  ok("ajustar_conversa", {{"id", "a"}, {"patch", {{"draft", "d"}}}});
  EXPECT_EQ(numero("SELECT COUNT(*) FROM conversations"), 1);
  EXPECT_EQ(conversa("a")["draft"], "d");
  // A column of another kind fails the read.
  sql("UPDATE conversations SET unread_count = 'x' WHERE id = 'a';");
  EXPECT_FALSE(chamar("conversa", {{"id", "a"}}).ok);
  EXPECT_FALSE(chamar("conversas").ok);
}

TEST_F(Conversas, AjustarConversa) {
  gravar(j(R"([{"id":"a","readUpToId":20,"draft":"x"}])"));
  struct {
    Json patch;
    const char* membro;
    Json esperado;
  } casos[] = {
      {{{"readUpToId", 10}}, "readUpToId", 20},
      {{{"readUpToId", 30}}, "readUpToId", 30},
      {{{"readUpToId", nullptr}}, "readUpToId", 30},
      {{{"readUpToId", 40.0}}, "readUpToId", 30},
      {{{"readUpToId", "50"}}, "readUpToId", 30},
      {{{"deliveredUpToId", 5}}, "deliveredUpToId", 5},
      {{{"draft", nullptr}}, "draft", nullptr},
      {{{"isPinned", true}}, "isPinned", true},
      {{{"leftAt", "t"}}, "leftAt", "t"},
      {{{"leftAt", nullptr}}, "leftAt", nullptr},
      {Json::array({1}), "readUpToId", 30},
      {"texto", "readUpToId", 30},
  };
  for (const auto& c : casos) {
    ok("ajustar_conversa", {{"id", "a"}, {"patch", c.patch}});
    auto conv = conversa("a");
    EXPECT_EQ(conv.value(c.membro, Json("<ausente>")), c.esperado) << c.patch;
  }
  EXPECT_TRUE(conversa("a").contains("draft"));
  ok("ajustar_conversa", {{"id", "nenhuma"}, {"patch", {{"isPinned", true}}}});
  EXPECT_EQ(numero("SELECT COUNT(*) FROM conversations"), 1);
}

TEST_F(Conversas, AjusteComIdNaoMudaAConversa) {
  gravar(j(R"([{"id":"a","title":"A"},{"id":"b","title":"B"}])"));
  ok("ajustar_conversa", {{"id", "a"}, {"patch", {{"id", "b"}, {"title", "novo"}}}});
  ok("ajustar_conversa", {{"id", "a"}, {"patch", {{"id", "z"}}}});
  EXPECT_EQ(numero("SELECT COUNT(*) FROM conversations"), 2);
  EXPECT_EQ(conversa("a")["id"], "a");
  EXPECT_EQ(conversa("a")["title"], "novo");
  EXPECT_EQ(conversa("b")["title"], "B");
}

TEST_F(Conversas, MarcarSaida) {
  gravar(j(R"([{"id":"a"},{"id":"b","leftAt":"velho"}])"));
  ok("marcar_saida", {{"ids", {"a", "nenhuma", "b"}}, {"quando", "2026-01-01T00:00:00Z"}});
  EXPECT_EQ(conversa("a")["leftAt"], "2026-01-01T00:00:00Z");
  EXPECT_EQ(conversa("b")["leftAt"], "2026-01-01T00:00:00Z");
  EXPECT_EQ(numero("SELECT COUNT(*) FROM conversations"), 2);
  // A later copy from the service without "leftAt" clears the mark; the list still has it.
  gravar(j(R"([{"id":"a"}])"));
  EXPECT_TRUE(conversa("a")["leftAt"].is_null());
}

TEST_F(Conversas, MinhaLeitura) {
  auto preparar = [&](int64_t lida, int64_t nao_lidas) {
    sql("DELETE FROM conversations; DELETE FROM messages;");
    gravar(Json::array({{{"id", "c"}, {"lastReadMessageId", lida}, {"unreadCount", nao_lidas}}}));
    Json msgs = Json::array();
    for (int id : {10, 31, 32, 35, 40}) {
      msgs.push_back({{"id", id}, {"publicId", "P" + std::to_string(id)}, {"conversationId", "c"},
                      {"senderId", id == 35 ? "eu" : "x"}, {"createdAt", "t"}});
    }
    msgs.push_back({{"id", 36}, {"publicId", "P36"}, {"conversationId", "c"}, {"senderId", "x"}, {"type", "SYSTEM"}});
    ingerir(msgs, "page");
  };
  auto ler = [&](int64_t ate) {
    ok("minha_leitura", {{"conversa", "c"}, {"ate", ate}, {"eu", "eu"}});
    return conversa("c");
  };
  preparar(20, 5);
  auto c = ler(40);
  EXPECT_EQ(c["unreadCount"], 0);
  EXPECT_EQ(c["lastReadMessageId"], 40);

  preparar(20, 5);
  sql("UPDATE messages SET hidden = 1 WHERE id = 32;");
  c = ler(30);  // above 30: 31 and 40 (32 hidden, 35 mine, 36 a system message)
  EXPECT_EQ(c["unreadCount"], 2);
  EXPECT_EQ(c["lastReadMessageId"], 30);

  preparar(35, 5);
  c = ler(10);  // the mark stays 35 and the count is taken above it
  EXPECT_EQ(c["lastReadMessageId"], 35);
  EXPECT_EQ(c["unreadCount"], 1);

  preparar(20, 1);
  EXPECT_EQ(ler(30)["unreadCount"], 1);  // never more than stored

  // An unknown conversation is no failure.
  ok("minha_leitura", {{"conversa", "nenhuma"}, {"ate", 5}, {"eu", "eu"}});
  EXPECT_EQ(numero("SELECT COUNT(*) FROM conversations"), 1);
}

TEST_F(Conversas, TotalNaoLidas) {
  EXPECT_EQ(ok("total_nao_lidas"), 0);
  gravar(j(R"([{"id":"a","unreadCount":2},{"id":"b","unreadCount":3,"isPinned":true},{"id":"c","unreadCount":4,"leftAt":"t"},
               {"id":"d","unreadCount":10,"isArchived":true},{"id":"e","unreadCount":20,"isMuted":true}])"));
  EXPECT_EQ(ok("total_nao_lidas"), 9);
}

TEST_F(Conversas, FalhaDesfazTudo) {
  gravar(j(R"([{"id":"a","title":"A"}])"));
  // The second element's users cannot be merged into a stored text that is not JSON.
  sql("INSERT INTO users (id, name, data) VALUES ('u', 'U', 'quebrado');");
  auto r = chamar("gravar_conversas", {{"lista", j(R"([{"id":"a","title":"novo"},{"id":"b","members":[{"user":{"id":"u","name":"N"}}]}])")}});
  ASSERT_FALSE(r.ok);
  EXPECT_NE(r.texto.find("malformed JSON"), std::string::npos) << r.texto;
  EXPECT_EQ(conversa("a")["title"], "A");
  EXPECT_TRUE(conversa("b").is_null());
  // The failed transaction left nothing open.
  gravar(j(R"([{"id":"c"}])"));
  EXPECT_FALSE(conversa("c").is_null());
}

}  // namespace
}  // namespace quorla
