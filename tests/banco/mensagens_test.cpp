// Message records: keys, the total order, the normalised stored form and the row operations.
#include "banco/json_leitura.h"
#include "banco/mensagens.h"
#include "base_do_banco.h"

namespace quorla {
namespace {

using banco::chave_da_mensagem;
using banco::normalizar_mensagem;
using banco::ordem_das_mensagens;

// Checks message records at two levels. Key, order and normalisation are called on JSON alone
// through tables of literals, which j parses, with no database involved. The row operations run in
// a fixture that opens the database before each test and writes, reads and deletes through a
// connection handed to a lambda. Several tests then go under those operations with plain SQL, to
// compare the columns with the JSON text kept beside them or to make the two disagree.
Json j(const char* texto) { return Json::parse(texto); }

// A non-empty text clientMessageId gives "sender:client"; otherwise the key is "p:" plus publicId.
// Members of another kind count as empty text, so senderId 7 with client "c" gives ":c", and a
// numeric publicId gives a bare "p:". An array is accepted too and yields "p:".
TEST(ChaveDaMensagem, Tabela) {
  struct {
    const char* mensagem;
    const char* chave;
  } casos[] = {
      {R"({"senderId":"u1","clientMessageId":"c9","publicId":"P"})", "u1:c9"},
      {R"({"clientMessageId":"c9"})", ":c9"},
      {R"({"senderId":"u1","clientMessageId":"","publicId":"P7"})", "p:P7"},
      {R"({"senderId":"u1","clientMessageId":5,"publicId":"P7"})", "p:P7"},
      {R"({"senderId":7,"clientMessageId":"c"})", ":c"},
      {R"({"publicId":7})", "p:"},
      {R"({})", "p:"},
      {R"([1])", "p:"},
  };
  for (const auto& c : casos) EXPECT_EQ(chave_da_mensagem(j(c.mensagem)), c.chave) << c.mensagem;
}

// When both sides have an integer id, the ids alone decide: two messages with id 3 compare equal
// even though their createdAt and key differ. A message with an id sorts before one without,
// whatever their times. Without ids, createdAt decides and then key, and a missing createdAt sorts
// as empty text, so key "b" without a time comes before key "a" at "t".
TEST(OrdemDasMensagens, Tabela) {
  struct {
    const char* a;
    const char* b;
    // Negative means a sorts before b, zero means a tie.
    int esperado;
  } casos[] = {
      {R"({"id":5})", R"({"id":7})", -1},
      {R"({"id":7})", R"({"id":5})", 1},
      {R"({"id":-2})", R"({"id":1})", -1},
      {R"({"id":1,"createdAt":"9"})", R"({"createdAt":"0"})", -1},
      {R"({"createdAt":"0"})", R"({"id":1})", 1},
      {R"({"createdAt":"t","key":"a"})", R"({"createdAt":"t","key":"b"})", -1},
      {R"({"key":"b"})", R"({"createdAt":"t","key":"a"})", -1},
      {R"({"createdAt":"t"})", R"({"createdAt":"t1"})", -1},
      {R"({"createdAt":"t","key":"k"})", R"({"createdAt":"t","key":"k"})", 0},
      {R"({"id":3,"createdAt":"a"})", R"({"id":3,"createdAt":"b","key":"x"})", 0},
      {R"({"id":1.0,"createdAt":"b"})", R"({"createdAt":"a"})", 1},  // 1.0 is not an id
      {R"({"createdAt":"\u00e9"})", R"({"createdAt":"z"})", 1},      // bytes, not signed chars
  };
  for (const auto& c : casos) {
    int r = ordem_das_mensagens(j(c.a), j(c.b));
    // Only the sign of the result counts, so it is reduced to -1, 0 or 1: r = -5 gives 0 - 1 = -1.
    EXPECT_EQ((r > 0) - (r < 0), c.esperado) << c.a << " vs " << c.b;
  }
}

// With no stored copy the result must have its full fixed shape from the incoming message and the
// defaults alone.
TEST(NormalizarMensagem, NovaSemCopiaGuardada) {
  Json m = normalizar_mensagem(j(R"({"id":1,"publicId":"P","conversationId":"c","senderId":"u","type":"TEXT",
      "content":"oi","createdAt":"t","sender":{"name":"Ana","avatarUrl":null},"purged":false,"extra":1})"),
                               nullptr);
  EXPECT_EQ(m["key"], "p:P");
  // The nested sender is flattened into senderName and senderAvatarUrl; the loop further down
  // checks that sender itself is gone.
  EXPECT_EQ(m["senderName"], "Ana");
  EXPECT_TRUE(m["senderAvatarUrl"].is_null());
  EXPECT_EQ(m["localAttachments"], Json::array());
  EXPECT_EQ(m["reactions"], Json::array());
  EXPECT_EQ(m["attachments"], Json::array());
  EXPECT_TRUE(m["localStatus"].is_null());
  EXPECT_EQ(m["hidden"], false);
  EXPECT_EQ(m["isFavorite"], false);
  EXPECT_TRUE(m["replyTo"].is_null());
  for (const char* k : {"editedAt", "deletedAt", "updatedAt", "clientMessageId", "replyToMessageId",
                        "forwardedFromMessageId"}) {
    // Presence is asserted first because indexing a non-const Json with a missing key inserts
    // null, which would let the null check pass for a member that was never written.
    ASSERT_TRUE(m.contains(k)) << k;
    EXPECT_TRUE(m[k].is_null()) << k;
  }
  // Optional members stay out when they have no value, instead of being null. The input did carry
  // sender, purged and extra, so these must be dropped, unknown names included.
  for (const char* k : {"poll", "expiresAt", "silent", "spoiler", "viewOnce", "viewOnceOpenedBy", "meta", "sticker",
                        "live", "views", "authorSignature", "topicId", "unavailable", "sender", "purged", "extra"}) {
    EXPECT_FALSE(m.contains(k)) << k;
  }
  // 7 members copied from the input, 10 checked one by one above and 6 nulls make 23. A new member
  // in the stored form has to be counted here.
  EXPECT_EQ(m.size(), 23u) << m;
}

// One row per case: incoming, stored copy (or null for none), and the members expected in the result
// (a member mapped to the text "<absent>" must be missing).
struct CasoDeNormalizacao {
  const char* nome;
  const char* entrada;
  const char* guardada;
  // Partial: members of the result that are not listed go unchecked.
  const char* esperado;
};

// Shows which side wins in a merge. The stored key, hidden, silent, poll, expiresAt, sticker,
// topicId and views survive an update that omits them or sends null or false. Attachments survive
// only when the update has none of its own. Reactions and isFavorite are not carried over: stored
// true with incoming "sim" gives false. A stored quoted reply survives a purged one only if the
// ids match, 3 with 3 but not 3 with 4.
TEST(NormalizarMensagem, Tabela) {
  // Some states override the plain merge. Deletion nulls content, empties attachments and drops
  // extras such as meta and sticker from both sides, but keeps poll and reactions. Once viewOnce
  // is stored as true, an incoming false can't undo it, and attachments are emptied. A purged
  // message keeps the stored content; with no copy and null content it becomes unavailable, unless
  // its type is SYSTEM. A copy already unavailable stays so, and its "velho" becomes null.
  // Deletion takes precedence over purging.
  const CasoDeNormalizacao casos[] = {
      {"guardada oculta fica oculta; nome guardado fica", R"({"id":1,"sender":{"avatarUrl":"a"}})",
       R"({"key":"k","hidden":true,"senderName":"Ana","senderAvatarUrl":"x"})",
       R"({"key":"k","hidden":true,"senderName":"Ana","senderAvatarUrl":"a"})"},
      {"remetente que não é objeto", R"({"sender":"Ana"})", R"({"senderName":"B"})", R"({"senderName":"B"})"},
      {"atualização sem anexos mantém os dois", R"({"id":1,"content":"x"})",
       R"({"attachments":[{"id":"a"},{"id":"b"}]})", R"({"attachments":[{"id":"a"},{"id":"b"}]})"},
      {"anexos novos substituem", R"({"attachments":[{"id":"c"}]})", R"({"attachments":[{"id":"a"},{"id":"b"}]})",
       R"({"attachments":[{"id":"c"}]})"},
      {"visualização única segue o serviço", R"({"id":1,"viewOnce":true})", R"({"attachments":[{"id":"a"}]})",
       R"({"attachments":[],"viewOnce":true,"viewOnceOpenedBy":[]})"},
      {"visualização única fica para sempre", R"({"viewOnce":false,"viewOnceOpenedBy":"x"})",
       R"({"viewOnce":true,"viewOnceOpenedBy":["u2"],"attachments":[{"id":"a"}]})",
       R"({"viewOnce":true,"viewOnceOpenedBy":["u2"],"attachments":[]})"},
      {"apagada", R"({"deletedAt":"d","content":"x","attachments":[{"id":"a"}],"reactions":[1],"meta":{},"sticker":1,
          "live":1,"views":3,"authorSignature":"s","topicId":"t","poll":{"q":1}})",
       R"({"content":"oi","meta":{"m":1},"sticker":{"s":1},"attachments":[{"id":"b"}]})",
       R"({"deletedAt":"d","content":null,"attachments":[],"reactions":[1],"meta":"<absent>","sticker":"<absent>",
          "live":"<absent>","views":"<absent>","authorSignature":"<absent>","topicId":"<absent>","poll":{"q":1}})"},
      {"apagada não purga", R"({"deletedAt":"d","purged":true})", "null",
       R"({"content":null,"unavailable":"<absent>"})"},
      {"purgada mantém o que havia", R"({"purged":true,"content":null,"type":"TEXT","meta":{"n":2}})",
       R"({"content":"oi","attachments":[{"id":"a"}],"meta":{"m":1}})",
       R"({"content":"oi","attachments":[{"id":"a"}],"meta":{"m":1},"unavailable":"<absent>"})"},
      {"purgada sem cópia fica indisponível", R"({"purged":true,"content":null,"type":"TEXT","meta":{"n":2}})", "null",
       R"({"content":null,"attachments":[],"unavailable":true,"meta":{"n":2}})"},
      {"purgada de sistema não fica indisponível", R"({"purged":true,"type":"SYSTEM"})", "null",
       R"({"unavailable":"<absent>"})"},
      {"purgada sobre indisponível continua indisponível", R"({"purged":true,"content":null})",
       R"({"unavailable":true,"content":"velho"})", R"({"content":null,"unavailable":true})"},
      {"purgada com conteúdo novo sem cópia", R"({"purged":true,"content":"c"})", "null",
       R"({"content":"c","unavailable":"<absent>"})"},
      {"resposta purgada com o mesmo id fica", R"({"replyTo":{"id":3,"purged":true}})",
       R"({"replyTo":{"id":3,"content":"oi"}})", R"({"replyTo":{"id":3,"content":"oi"}})"},
      {"resposta purgada de outro id", R"({"replyTo":{"id":3,"purged":true}})", R"({"replyTo":{"id":4,"content":"oi"}})",
       R"({"replyTo":{"id":3,"purged":true}})"},
      {"resposta sem purged", R"({"replyTo":{"id":3}})", R"({"replyTo":{"id":3,"content":"oi"}})",
       R"({"replyTo":{"id":3}})"},
      {"silent guardado fica", R"({"silent":false})", R"({"silent":true,"spoiler":false})",
       R"({"silent":true,"spoiler":"<absent>"})"},
      {"poll e expiresAt guardados", R"({"poll":null})", R"({"poll":{"a":1},"expiresAt":"e"})",
       R"({"poll":{"a":1},"expiresAt":"e"})"},
      {"pegajosos guardados", R"({"sticker":null})", R"({"sticker":{"s":1},"topicId":"t","views":4})",
       R"({"sticker":{"s":1},"topicId":"t","views":4})"},
      {"meta não objeto", R"({"meta":[1]})", R"({"meta":{"m":1}})", R"({"meta":"<absent>"})"},
      {"reações e favorita não passam da cópia", R"({"isFavorite":"sim"})", R"({"reactions":[1],"isFavorite":true})",
       R"({"reactions":[],"isFavorite":false})"},
      {"chave guardada vence", R"({"senderId":"u","clientMessageId":"c"})", R"({"key":"p:X"})", R"({"key":"p:X"})"},
      {"chave guardada que não é texto", R"({"senderId":"u","clientMessageId":"c"})", R"({"key":5})",
       R"({"key":"u:c"})"},
  };
  for (const auto& c : casos) {
    Json guardada = j(c.guardada);
    // The text "null" parses to a JSON null, which is passed as a null pointer, the sign for no
    // stored copy. The named local keeps the pointed-to value alive during the call.
    Json m = normalizar_mensagem(j(c.entrada), guardada.is_null() ? nullptr : &guardada);
    // Held in a named variable because items() refers to the object it is called on, and a
    // temporary would be gone before the loop body ran.
    const Json esperado = j(c.esperado);
    for (const auto& [k, v] : esperado.items()) {
      if (v == "<absent>") {
        EXPECT_FALSE(m.contains(k)) << c.nome << ": " << k << " in " << m;
      } else {
        // The fallback text makes a missing member differ from an expected null.
        EXPECT_EQ(m.value(k, Json("<missing>")), v) << c.nome << ": " << k;
      }
    }
  }
}

// Wraps the row operations so that tests don't have to open a connection or unwrap results
// themselves.
class RegistrosDeMensagem : public testes::BaseDoBanco {
 protected:
  void SetUp() override { abrir(); }
  // antiga is the key the record was stored under before, if it changed. A failed ASSERT here
  // leaves only this helper, so the calling test goes on.
  void gravar(const Json& m, std::optional<std::string> antiga = std::nullopt) {
    auto r = com_conexao([&](banco::Conexao& c) { return banco::gravar_mensagem(c, m, antiga); });
    ASSERT_TRUE(r.ok()) << r.erro();
  }
  // An empty optional means no such row. The result is dereferenced unchecked, so this is only for
  // reads expected to succeed.
  std::optional<Json> por_chave(const std::string& k) {
    return *com_conexao([&](banco::Conexao& c) { return banco::mensagem_por_chave(c, k); });
  }
};

TEST_F(RegistrosDeMensagem, ColunasPreenchidasDoJson) {
  gravar(j(R"({"key":"u:c","id":9,"publicId":"P","clientMessageId":"c","conversationId":"cv","senderId":"u",
      "type":"IMAGE","content":"oi","createdAt":"t1","updatedAt":"t2","deletedAt":"d","localStatus":"FAILED",
      "hidden":true,"isFavorite":true})"));
  // Joining with || gives NULL if any operand is NULL, so this one comparison also proves that all
  // fourteen columns were filled. True is stored as 1.
  EXPECT_EQ(*texto("SELECT key || '|' || id || '|' || public_id || '|' || client_message_id || '|' || conversation_id "
                   "|| '|' || sender_id || '|' || type || '|' || content || '|' || created_at || '|' || updated_at || "
                   "'|' || deleted_at || '|' || local_status || '|' || hidden || '|' || is_favorite FROM messages"),
            "u:c|9|P|c|cv|u|IMAGE|oi|t1|t2|d|FAILED|1|1");
  // Members of the wrong kind fall back to the defaults.
  gravar(j(R"({"id":1.5,"publicId":3,"conversationId":null,"type":7,"content":{"a":1},"createdAt":"t","hidden":1})"));
  // quote() turns NULL into the text NULL, which keeps the joined string readable. The id 1.5 is
  // not an integer and becomes NULL, updated_at takes createdAt, and hidden is 0 because the
  // number 1 is not a JSON true.
  EXPECT_EQ(*texto("SELECT quote(id) || '|' || quote(public_id) || '|' || conversation_id || '|' || sender_id || '|' "
                   "|| type || '|' || quote(content) || '|' || created_at || '|' || updated_at || '|' || hidden "
                   "FROM messages WHERE key = ''"),
            "NULL|NULL|||TEXT|NULL|t|t|0");
  // The data text is compact with sorted keys.
  EXPECT_EQ(*texto("SELECT data FROM messages WHERE key = ''"),
            R"({"content":{"a":1},"conversationId":null,"createdAt":"t","hidden":1,"id":1.5,"publicId":3,"type":7})");
}

// A record without a key is stored under the empty key, so the second write replaces the first and
// one row remains.
TEST_F(RegistrosDeMensagem, ChaveVaziaEChaveAntiga) {
  gravar(j(R"({"content":"a"})"));
  gravar(j(R"({"content":"b"})"));
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages"), 1);
  EXPECT_EQ((*por_chave(""))["content"], "b");

  gravar(j(R"({"key":"k1","id":1})"));
  // Both records have id 1, which is unique in the table, so the row under k1 has to go for this
  // write to succeed.
  gravar(j(R"({"key":"k2","id":1})"), "k1");
  EXPECT_FALSE(por_chave("k1"));
  EXPECT_TRUE(por_chave("k2"));
  // An old key equal to the new one must not remove the record being written.
  gravar(j(R"({"key":"k2","id":1,"content":"x"})"), "k2");
  EXPECT_EQ((*por_chave("k2"))["content"], "x");
}

// A write replaces only the row with its own key. A clash on id is reported with the database's
// own message, and does not silently push out row "a".
TEST_F(RegistrosDeMensagem, IdRepetidoEmOutraChaveFalha) {
  gravar(j(R"({"key":"a","id":5})"));
  auto r = com_conexao([&](banco::Conexao& c) { return banco::gravar_mensagem(c, j(R"({"key":"b","id":5})")); });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), "UNIQUE constraint failed: messages.id");
}

TEST_F(RegistrosDeMensagem, LeituraDaLinhaComColunasVencendo) {
  gravar(j(R"({"key":"a","localStatus":"PENDING","hidden":false,"x":1})"));
  // Changes columns without touching data, so the two disagree, and adds rows whose data is not
  // valid JSON, is an array or is an empty object.
  sql("UPDATE messages SET local_status = NULL, hidden = 1, is_favorite = 1 WHERE key = 'a';"
      "INSERT INTO messages (key, conversation_id, sender_id, type, created_at, updated_at, data) VALUES "
      "('ruim', '', '', 'TEXT', '', '', 'não é json'), ('lista', '', '', 'TEXT', '', '', '[1,2]'), "
      "('dois', '', '', 'TEXT', '', '', '{}');"
      "UPDATE messages SET hidden = 2 WHERE key = 'dois';");
  EXPECT_EQ(*por_chave("a"), j(R"({"key":"a","localStatus":null,"hidden":true,"isFavorite":true,"x":1})"));
  // Unreadable data counts as an empty object, and the three members taken from columns are still
  // added.
  EXPECT_EQ(*por_chave("ruim"), j(R"({"localStatus":null,"hidden":false,"isFavorite":false})"));
  // Data that is not an object comes back as it is, with no members added.
  EXPECT_EQ(*por_chave("lista"), j("[1,2]"));
  EXPECT_EQ((*por_chave("dois"))["hidden"], false);  // only 1 means hidden
  EXPECT_FALSE(por_chave("nenhuma"));
  // A column of another kind is a failure of the query.
  sql("UPDATE messages SET hidden = 'x' WHERE key = 'a';");
  // Calls the function directly because the failure must arrive as an error result, not as an
  // empty optional.
  auto r = com_conexao([&](banco::Conexao& c) { return banco::mensagem_por_chave(c, "a"); });
  EXPECT_FALSE(r.ok());
}

TEST_F(RegistrosDeMensagem, PorIdEApagar) {
  gravar(j(R"({"key":"a","id":5,"content":"x"})"));
  auto m = *com_conexao([&](banco::Conexao& c) { return banco::mensagem_por_id(c, 5); });
  ASSERT_TRUE(m);
  EXPECT_EQ((*m)["key"], "a");
  EXPECT_FALSE(*com_conexao([&](banco::Conexao& c) { return banco::mensagem_por_id(c, 6); }));
  // Deleting a key that has no row is a success, so callers need not check for it first.
  EXPECT_TRUE(com_conexao([&](banco::Conexao& c) { return banco::apagar_por_chave(c, "nenhuma"); }).ok());
  EXPECT_TRUE(com_conexao([&](banco::Conexao& c) { return banco::apagar_por_chave(c, "a"); }).ok());
  EXPECT_FALSE(por_chave("a"));
}

// Visible messages with a local status come first, the newest createdAt among them winning; only
// when there are none does the highest visible id decide.
TEST_F(RegistrosDeMensagem, UltimaMensagem) {
  auto ultima = [&](const char* conversa) {
    return *com_conexao([&](banco::Conexao& c) { return banco::ultima_mensagem(c, conversa); });
  };
  EXPECT_FALSE(ultima("c"));
  gravar(j(R"({"key":"m5","id":5,"conversationId":"c","createdAt":"5"})"));
  gravar(j(R"({"key":"m9","id":9,"conversationId":"c","createdAt":"1","hidden":true})"));
  // Its id 99 would win if the search were not limited to the conversation.
  gravar(j(R"({"key":"o","id":99,"conversationId":"outra","createdAt":"9"})"));
  EXPECT_EQ((*ultima("c"))["key"], "m5");  // the hidden newest is passed over
  // Id 7 beats id 5 although its createdAt "0" is earlier than "5": time plays no part among
  // messages with ids.
  gravar(j(R"({"key":"m7","id":7,"conversationId":"c","createdAt":"0","deletedAt":"x"})"));
  EXPECT_EQ((*ultima("c"))["key"], "m7");  // deleted ones can be the last
  gravar(j(R"({"key":"p1","conversationId":"c","createdAt":"2","localStatus":"PENDING"})"));
  // p2 wins with createdAt "3" even though m5 has "5", so a local status outranks time. FAILED
  // counts the same as PENDING.
  gravar(j(R"({"key":"p2","conversationId":"c","createdAt":"3","localStatus":"FAILED"})"));
  EXPECT_EQ((*ultima("c"))["key"], "p2");  // pending first, newest among them
  gravar(j(R"({"key":"p3","conversationId":"c","createdAt":"4","localStatus":"FAILED","hidden":true})"));
  EXPECT_EQ((*ultima("c"))["key"], "p2");
  gravar(j(R"({"key":"a","conversationId":"c2","createdAt":"4","localStatus":"FAILED","hidden":true})"));
  gravar(j(R"({"key":"b","id":3,"conversationId":"c2","createdAt":"0"})"));
  EXPECT_EQ((*ultima("c2"))["key"], "b");  // only hidden pending ones: the highest id
}

}  // namespace
}  // namespace quorla
