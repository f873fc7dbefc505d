// Local changes: apagada (here or for everyone), reacoes and limpar_ate.
#include "banco/mensagens.h"
#include "base_do_banco.h"
#include "mensagens_de_teste.h"

namespace quorla {
namespace {

using testes::do_servico;
using testes::instante;
using testes::pendente;

// Runs the store's commands for deleting, reacting and clearing, then checks both their answers
// and the rows they leave behind. SetUp opens the store and saves one conversation, "c", whose
// `lastLocal` preview most tests follow. Messages come in through `ingerir`, a command changes
// them, and the result is read back by a query command or straight from the `data` column, which
// also shows messages that the queries leave out.
class Alteracoes : public testes::BaseDoBanco {
 protected:
  void SetUp() override {
    abrir();
    ok("gravar_conversas", {{"lista", Json::array({testes::conversa_de_teste("c")})}});
  }
  void ingerir(const Json& msgs) {
    ok("ingerir", {{"msgs", msgs}, {"eu", "eu"}, {"aberta", nullptr}, {"fonte", "sync"}});
  }
  Json apagar(int64_t id, const std::string& escopo, const std::string& quando, const std::string& conversa = "c") {
    return ok("apagada", {{"conversa", conversa}, {"id", id}, {"escopo", escopo}, {"quando", quando}});
  }
  Json mensagem(int64_t id) {
    return Json::parse(texto("SELECT data FROM messages WHERE id = " + std::to_string(id)).value_or("null"));
  }
  // The text returned for a missing conversation keeps that case apart from a null preview, so an
  // `is_null()` check cannot pass just because "c" is gone.
  Json ultima() {
    for (const auto& c : ok("conversas"))
      if (c["id"] == "c") return c["lastLocal"];
    return "<sem conversa>";
  }
  // A message without a server id becomes -1, so that a list holding one can still be compared as
  // plain integers.
  static std::vector<int64_t> ids(const Json& lista) {
    std::vector<int64_t> v;
    for (const auto& m : lista) v.push_back(m["id"].is_null() ? -1 : m["id"].get<int64_t>());
    return v;
  }
};

TEST_F(Alteracoes, ApagadaParaMimEscondeDaPaginaEDaBuscaMasNaoDaMidia) {
  ingerir(Json::array({do_servico(1, "c"), do_servico(2, "c", {{"type", "IMAGE"}, {"content", "foto"}})}));
  EXPECT_EQ(ultima()["id"], 2);
  EXPECT_TRUE(apagar(2, "me", instante(50)).is_null());
  EXPECT_EQ(ids(ok("mensagens", {{"conversa", "c"}})), (std::vector<int64_t>{1}));
  EXPECT_TRUE(ok("buscar", {{"termo", "foto"}}).empty());
  EXPECT_EQ(ids(ok("com_midia")), (std::vector<int64_t>{2}));
  // Message 2 was the preview; hiding it moves the preview back to the newest message still
  // visible.
  EXPECT_EQ(ultima()["id"], 1);
  EXPECT_EQ(numero("SELECT hidden FROM messages WHERE id = 2"), 1);
  EXPECT_EQ(mensagem(2)["content"], "foto");  // only hidden
}

TEST_F(Alteracoes, ApagadaParaTodos) {
  // In the second case a deletion at 20 meets an updatedAt of 30: deletedAt becomes 20 and
  // updatedAt stays 30. In the third, the stored deletion time 5 survives a new one at 40, while
  // updatedAt rises from 30 to 40.
  struct Caso {
    Json extra;
    std::string quando;
    std::string deleted_at, updated_at;
  } casos[] = {
      // updatedAt rises only to a later deletion time; an existing deletion time stays.
      {{{"updatedAt", instante(10)}}, instante(20), instante(20), instante(20)},
      {{{"updatedAt", instante(30)}}, instante(20), instante(20), instante(30)},
      {{{"updatedAt", instante(30)}, {"deletedAt", instante(5)}}, instante(40), instante(5), instante(40)},
  };
  int64_t id = 100;
  for (const auto& c : casos) {
    Json m = do_servico(++id, "c",
                        {{"attachments", Json::array({{{"id", "a1"}}, {{"id", "a2"}}})},
                         {"reactions", Json::array({{{"emoji", "x"}}})},
                         {"meta", {{"k", 1}}}});
    m.update(c.extra);
    m.erase("deletedAt");  // a deleted copy is stored directly below: ingestion would empty it already
    ingerir(Json::array({m}));
    if (c.extra.contains("deletedAt")) {
      Json guardada = mensagem(id);
      guardada["deletedAt"] = c.extra["deletedAt"];
      // Gives the command some content to empty, so the null check below proves something in this
      // case too.
      guardada["content"] = "ainda";
      com_conexao([&](banco::Conexao& con) { return banco::gravar_mensagem(con, guardada); });
    }
    // The conversation named here is not the message's own, yet the deletion must land: for
    // "everyone" the id alone finds the message.
    EXPECT_TRUE(apagar(id, "everyone", c.quando, "outra-conversa-ignorada").is_null());
    Json depois = mensagem(id);
    EXPECT_TRUE(depois["content"].is_null()) << id;
    EXPECT_EQ(depois["attachments"], Json::array()) << id;
    EXPECT_EQ(depois["reactions"], Json::array()) << id;
    EXPECT_EQ(depois["deletedAt"], c.deleted_at) << id;
    EXPECT_EQ(depois["updatedAt"], c.updated_at) << id;
    EXPECT_EQ(depois["meta"], Json({{"k", 1}})) << id;  // other members stay
    // The column repeats a value held in the JSON, so both must change together.
    EXPECT_EQ(texto("SELECT deleted_at FROM messages WHERE id = " + std::to_string(id)), c.deleted_at);
  }
  // The conversation's preview shows the deletion of its last message.
  EXPECT_EQ(ultima()["id"], id);
  // Unlike a deletion for "me", the preview stays on the deleted message, now without content.
  EXPECT_TRUE(ultima()["content"].is_null());
  EXPECT_TRUE(ok("com_midia").empty());
}

TEST_F(Alteracoes, ApagadaDeMensagemQueNaoEstaAquiNaoMudaNada) {
  ingerir(Json::array({do_servico(1, "c")}));
  // Joins the JSON of both tables into one text, so a single comparison catches a changed message
  // as well as a changed preview.
  auto antes = texto("SELECT group_concat(data) FROM (SELECT data FROM messages UNION ALL SELECT data FROM conversations)");
  EXPECT_TRUE(apagar(77, "me", instante(5)).is_null());
  EXPECT_TRUE(apagar(77, "everyone", instante(5)).is_null());
  EXPECT_EQ(texto("SELECT group_concat(data) FROM (SELECT data FROM messages UNION ALL SELECT data FROM conversations)"), antes);
}

TEST_F(Alteracoes, Reacoes) {
  ingerir(Json::array({do_servico(1, "c"), do_servico(2, "c", {{"conversationId", nullptr}})}));
  Json novas = Json::array({{{"emoji", "👍"}, {"count", 2}}});
  // The answer is the id of the conversation that holds the message. It is null when the message
  // has none, and also when the message is unknown.
  EXPECT_EQ(ok("reacoes", {{"id", 1}, {"reacoes", novas}}), "c");
  EXPECT_EQ(mensagem(1)["reactions"], novas);
  EXPECT_TRUE(ok("reacoes", {{"id", 2}, {"reacoes", novas}}).is_null());  // no conversation id
  EXPECT_EQ(mensagem(2)["reactions"], novas);
  EXPECT_TRUE(ok("reacoes", {{"id", 99}, {"reacoes", novas}}).is_null());
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages"), 2);
}

TEST_F(Alteracoes, LimparAte) {
  Json lote = Json::array();
  for (int i = 1; i <= 60; ++i) lote.push_back(do_servico(i, "c"));
  lote.push_back(do_servico(10, "outra"));
  // Id 10 already belongs to a message of "c" from the loop above.
  lote.back()["id"] = 1000;
  ingerir(lote);
  ok("inserir_local", {{"mensagem", pendente("p", "c", instante(1))}});
  EXPECT_TRUE(ok("limpar_ate", {{"conversa", "c"}, {"ate", 50}}).is_null());
  // The limit is inclusive: ids 1 to 50 go and 51 to 60 stay, which leaves 10.
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages WHERE conversation_id = 'c' AND id IS NOT NULL"), 10);
  EXPECT_EQ(numero("SELECT MIN(id) FROM messages WHERE conversation_id = 'c'"), 51);
  // A pending message has no server id, so a limit on ids does not reach it.
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages WHERE id IS NULL"), 1);
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages WHERE conversation_id = 'outra'"), 1);
  EXPECT_EQ(ultima()["key"], "eu:p");

  ok("remover_local", {{"chave", "eu:p"}});
  EXPECT_EQ(ultima()["id"], 60);
  ok("limpar_ate", {{"conversa", "c"}, {"ate", 60}});
  EXPECT_TRUE(ultima().is_null());  // recomputed: nothing left
  EXPECT_EQ(numero("SELECT last_message_key IS NULL FROM conversations WHERE id = 'c'"), 1);
}

}  // namespace
}  // namespace quorla
