// Local changes to single messages that the service announces or the user makes: deletion (here or for
// everyone), new reactions, and a conversation cleared up to a message.
#include "banco/aberto.h"
#include "banco/comandos.h"
#include "banco/conversas.h"
#include "banco/json_leitura.h"
#include "banco/mensagens.h"

namespace quorla::comandos {

// Scope "me" keeps the message's content, marks it hidden and rebuilds the conversation named by
// the caller. Any other scope empties the message but keeps its row as a deleted one. A message
// that is not stored answers null and changes nothing.
Saida apagada(Estado& estado, const Texto& conversa, int64_t id, const Texto& escopo, const Texto& quando) {
  return banco::com_banco_em_transacao(estado, [&](banco::Conexao& c) -> Saida {
    auto achada = banco::mensagem_por_id(c, id);
    if (!achada) return achada.falha();
    if (!*achada || !(*achada)->is_object()) return Resposta::nulo();  // not stored here
    Json& m = **achada;
    if (escopo == "me") {
      m["hidden"] = true;
      if (auto r = banco::gravar_mensagem(c, m); !r) return r.falha();
      if (auto r = banco::recompor_conversa(c, conversa); !r) return r.falha();
      return Resposta::nulo();
    }
    // Deleted for everyone: an earlier deletion time stays; the message's own conversation decides.
    if (!banco::presente(m, "deletedAt")) m["deletedAt"] = quando;
    m["content"] = nullptr;
    m["attachments"] = Json::array();
    m["reactions"] = Json::array();
    // updatedAt only moves forward, so a late notice with an older time leaves it as it is. A
    // missing value counts as empty text, which any non-empty `quando` exceeds.
    if (banco::comparar_textos(quando, banco::texto_de(m, "updatedAt").value_or("")) > 0) m["updatedAt"] = quando;
    if (auto r = banco::gravar_mensagem(c, m); !r) return r.falha();
    if (auto r = banco::atualizar_conversa(c, m, false); !r) return r.falha();
    return Resposta::nulo();
  });
}

// Replaces the whole reaction list instead of merging into it. Answers the id of the message's
// conversation, or null when the message is not stored or names no conversation.
Saida reacoes(Estado& estado, int64_t id, const Json& reacoes) {
  return banco::com_banco(estado, [&](banco::Conexao& c) -> Saida {
    auto achada = banco::mensagem_por_id(c, id);
    if (!achada) return achada.falha();
    if (!*achada || !(*achada)->is_object()) return Resposta::nulo();
    Json& m = **achada;
    m["reactions"] = reacoes;
    if (auto r = banco::gravar_mensagem(c, m); !r) return r.falha();
    auto conversa = banco::texto_de(m, "conversationId");
    return conversa ? Resposta(Json(*conversa)) : Resposta::nulo();
  });
}

Saida limpar_ate(Estado& estado, const Texto& conversa, int64_t ate) {
  return banco::com_banco_em_transacao(estado, [&](banco::Conexao& c) -> Saida {
    {
      // The limit is inclusive: with ate = 40, message 40 goes and 41 stays. Rows without an id
      // are kept whatever the limit.
      auto d = c.preparar("DELETE FROM messages WHERE conversation_id = ? AND id IS NOT NULL AND id <= ?");
      if (!d) return d.falha();
      d->ligar(1, conversa).ligar(2, ate);
      if (auto r = d->executar(); !r) return r.falha();
    }
    // The deleted rows may include the conversation's last message, so it is rebuilt from what is
    // left, in the same transaction as the deletion.
    if (auto r = banco::recompor_conversa(c, conversa); !r) return r.falha();
    return Resposta::nulo();
  });
}

}  // namespace quorla::comandos
