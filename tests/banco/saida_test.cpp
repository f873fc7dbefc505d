// The outbox records: inserir_local, status_local, remover_local and pendentes.
#include "base_do_banco.h"
#include "mensagens_de_teste.h"

namespace quorla {
namespace {

using testes::do_servico;
using testes::pendente;

// Gives each test an open store with conversations "c" and "d", and short wrappers for the
// commands. The tests check both what the commands return and the rows underneath, since a
// message's status is kept in its JSON and in a column.
class Saida : public testes::BaseDoBanco {
 protected:
  void SetUp() override {
    abrir();
    ok("gravar_conversas", {{"lista", Json::array({testes::conversa_de_teste("c"), testes::conversa_de_teste("d")})}});
  }
  void inserir(const Json& m) { ok("inserir_local", {{"mensagem", m}}); }
  void status(const std::string& chave, const Json& s) { ok("status_local", {{"chave", chave}, {"status", s}}); }
  // Stores messages as service copies for the user "eu", with no conversation open.
  void ingerir(const Json& msgs) {
    ok("ingerir", {{"msgs", msgs}, {"eu", "eu"}, {"aberta", nullptr}, {"fonte", "ack"}});
  }
  Json pendentes() { return ok("pendentes"); }
  // Returns the conversation's preview message. The text returned for an unlisted conversation
  // equals neither null nor a message, so a missing conversation cannot pass for an empty preview.
  Json ultima(const std::string& conversa) {
    for (const auto& c : ok("conversas"))
      if (c["id"] == conversa) return c["lastLocal"];
    return "<sem conversa>";
  }
  std::vector<std::string> chaves(const Json& lista) {
    std::vector<std::string> v;
    for (const auto& m : lista) v.push_back(m.value("key", "?"));
    return v;
  }
};

// Follows one message under the key "eu:c1", made of its sender and its clientMessageId, from
// insertion through its status changes to the arrival of the service copy.
TEST_F(Saida, CicloDeVidaAteACopiaDoServico) {
  Json p = pendente("c1", "c", testes::instante(5), {{"envio", {{"arquivos", Json::array({"a"})}}}});
  inserir(p);
  ASSERT_EQ(pendentes().size(), 1u);
  EXPECT_EQ(pendentes()[0], p);  // stored exactly as built
  EXPECT_EQ(ultima("c"), p);

  status("eu:c1", "SENDING");
  EXPECT_EQ(pendentes()[0]["localStatus"], "SENDING");
  // The column must change together with the localStatus in the stored JSON checked above.
  EXPECT_EQ(texto("SELECT local_status FROM messages WHERE key = 'eu:c1'"), "SENDING");

  // One member is added and another removed, so a merge with the old row would leave "envio"
  // behind and fail the comparison.
  Json reenvio = p;
  reenvio["localStatus"] = "SENDING";
  reenvio["pedido"] = {{"clientMessageId", "c1"}};
  reenvio.erase("envio");
  inserir(reenvio);  // the second insert replaces the row whole
  ASSERT_EQ(pendentes().size(), 1u);
  EXPECT_EQ(pendentes()[0], reenvio);

  status("eu:c1", "FAILED");
  EXPECT_EQ(pendentes()[0]["localStatus"], "FAILED");
  status("eu:c1", nullptr);  // no status: stored, but not in the outbox
  EXPECT_TRUE(pendentes().empty());
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages WHERE key = 'eu:c1'"), 1);
  // Clearing the status did not make the row final: without a server id it can enter the outbox
  // again.
  status("eu:c1", "PENDING");
  ASSERT_EQ(pendentes().size(), 1u);

  // The sender and clientMessageId match the pending row, so the copy takes over "eu:c1" instead
  // of adding a second message. The last check finds id 10 under that key.
  ingerir(Json::array({do_servico(10, "c", {{"senderId", "eu"}, {"clientMessageId", "c1"}})}));
  EXPECT_TRUE(pendentes().empty());

  // After the service copy: status_local changes nothing and remover_local removes nothing.
  status("eu:c1", "FAILED");
  EXPECT_EQ(numero("SELECT local_status IS NULL FROM messages WHERE key = 'eu:c1'"), 1);
  EXPECT_TRUE(pendentes().empty());
  ok("remover_local", {{"chave", "eu:c1"}});
  EXPECT_EQ(numero("SELECT id FROM messages WHERE key = 'eu:c1'"), 10);
}

// An unknown key is no error: the command returns null and creates no row.
TEST_F(Saida, StatusDeChaveDesconhecidaNaoFazNada) {
  EXPECT_TRUE(ok("status_local", {{"chave", "nada"}, {"status", "SENDING"}}).is_null());
  EXPECT_TRUE(ok("status_local", {{"chave", "nada"}}).is_null());  // a missing status counts as null
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages"), 0);
}

// The outbox is ordered by creation time across conversations, here instants 1, 3 and 7. A hidden
// message still counts, while one without a status and a service copy are left out.
TEST_F(Saida, PendentesDeTodasAsConversasMaisAntigasPrimeiro) {
  inserir(pendente("b", "d", testes::instante(3), {{"localStatus", "FAILED"}}));
  inserir(pendente("a", "c", testes::instante(7)));
  inserir(pendente("z", "c", testes::instante(1), {{"hidden", true}}));
  inserir(pendente("sem", "c", testes::instante(2), {{"localStatus", nullptr}}));
  ingerir(Json::array({do_servico(4, "c")}));
  EXPECT_EQ(chaves(pendentes()), (std::vector<std::string>{"eu:z", "eu:b", "eu:a"}));
}

// Removing the pending message that serves as the preview must also choose a new preview. Messages
// with a server id and unknown keys are left alone without an error.
TEST_F(Saida, RemoverSoTocaPendentesERecompoeAUltima) {
  ingerir(Json::array({do_servico(5, "c")}));
  inserir(pendente("p", "c", testes::instante(9)));
  EXPECT_EQ(ultima("c")["key"], "eu:p");

  ok("remover_local", {{"chave", "p:P5"}});  // has a server id: stays
  ok("remover_local", {{"chave", "nada"}});
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages"), 2);

  ok("remover_local", {{"chave", "eu:p"}});
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages"), 1);
  // The preview falls back to the newest remaining message instead of none.
  EXPECT_EQ(ultima("c")["id"], 5);
  // The column naming the last message must follow the preview, or the two would point to
  // different messages.
  EXPECT_EQ(texto("SELECT last_message_key FROM conversations WHERE id = 'c'"), "p:P5");
}

// When the removed message is not the preview, the conversation's stored text must stay the same
// byte for byte.
TEST_F(Saida, RemoverPendenteQueNaoEraAUltimaDeixaAConversa) {
  inserir(pendente("velho", "c", testes::instante(1)));
  inserir(pendente("novo", "c", testes::instante(2)));
  auto antes = texto("SELECT data FROM conversations WHERE id = 'c'");
  ok("remover_local", {{"chave", "eu:velho"}});
  EXPECT_EQ(ultima("c")["key"], "eu:novo");
  EXPECT_EQ(texto("SELECT data FROM conversations WHERE id = 'c'"), antes);
}

// The message still enters the outbox, but no conversation is created for it: the count stays at
// the two from SetUp.
TEST_F(Saida, InserirEmConversaDesconhecidaSoGuardaAMensagem) {
  inserir(pendente("x", "nenhuma", testes::instante(1)));
  EXPECT_EQ(pendentes().size(), 1u);
  EXPECT_EQ(numero("SELECT COUNT(*) FROM conversations"), 2);
}

// The Estado is new and no store was opened on it, so every command in the table must fail with
// the same text instead of reaching for a database.
TEST(SaidaSemBanco, TodosOsComandosPedemOBanco) {
  testes::AppDeTeste app;
  Estado estado;
  Contexto ctx{app, estado, Tarefas::compartilhadas()};
  std::pair<const char*, Json> comandos[] = {
      {"inserir_local", {{"mensagem", Json::object()}}},
      {"status_local", {{"chave", "k"}, {"status", "PENDING"}}},
      {"remover_local", {{"chave", "k"}}},
      {"pendentes", Json::object()},
      {"mensagens", {{"conversa", "c"}}},
      {"apagada", {{"conversa", "c"}, {"id", 1}, {"escopo", "me"}, {"quando", "t"}}},
      {"reacoes", {{"id", 1}, {"reacoes", Json::array()}}},
      {"limpar_ate", {{"conversa", "c"}, {"ate", 1}}},
      {"buscar", {{"termo", "x"}}},
      {"com_midia", Json::object()},
  };
  for (const auto& [nome, args] : comandos) {
    auto r = testes::chamar(ctx, nome, args.dump());
    EXPECT_FALSE(r.ok) << nome;
    EXPECT_EQ(r.texto, "Banco local ainda não foi aberto") << nome;
  }
}

}  // namespace
}  // namespace quorla
