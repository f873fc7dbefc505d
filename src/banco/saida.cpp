// The outbox records: pending messages the page is about to send, stored under their client key until the
// service copy replaces them (ingestion) or the page discards them.
#include "banco/aberto.h"
#include "banco/comandos.h"
#include "banco/conversas.h"
#include "banco/json_leitura.h"
#include "banco/lista_de_mensagens.h"
#include "banco/mensagens.h"

namespace quorla::comandos {

Saida inserir_local(Estado& estado, const Json& mensagem) {
  return banco::com_banco_em_transacao(estado, [&](banco::Conexao& c) -> Saida {
    // Stored as the page built it; a second insert under the same key replaces the row whole.
    if (auto r = banco::gravar_mensagem(c, mensagem); !r) return r.falha();
    if (auto r = banco::atualizar_conversa(c, mensagem, false); !r) return r.falha();
    return Resposta::nulo();
  });
}

Saida status_local(Estado& estado, const Texto& chave, const TextoOpcional& status) {
  return banco::com_banco(estado, [&](banco::Conexao& c) -> Saida {
    auto achada = banco::mensagem_por_chave(c, chave);
    if (!achada) return achada.falha();
    if (!*achada) return Resposta::nulo();
    Json& m = **achada;
    // The service copy has arrived meanwhile (or the row holds no message object): nothing to move.
    if (!m.is_object() || banco::presente(m, "id")) return Resposta::nulo();
    m["localStatus"] = status ? Json(*status) : Json();
    if (auto r = banco::gravar_mensagem(c, m); !r) return r.falha();
    return Resposta::nulo();
  });
}

Saida remover_local(Estado& estado, const Texto& chave) {
  // One transaction: when the removed message was its conversation's last one, the preview moves to the
  // newest remaining message instead of pointing at nothing.
  return banco::com_banco_em_transacao(estado, [&](banco::Conexao& c) -> Saida {
    std::string id_da_conversa;
    {
      auto busca = c.preparar("SELECT conversation_id FROM messages WHERE key = ? AND id IS NULL");
      if (!busca) return busca.falha();
      busca->ligar(1, chave);
      auto linha = busca->passo();
      if (!linha) return linha.falha();
      if (!*linha) return Resposta::nulo();  // not stored, or already replaced by the service copy
      auto conversa = busca->texto(0);
      if (!conversa) return conversa.falha();
      id_da_conversa = std::move(conversa.valor());
    }

    auto apagar = c.preparar("DELETE FROM messages WHERE key = ? AND id IS NULL");
    if (!apagar) return apagar.falha();
    apagar->ligar(1, chave);
    if (auto r = apagar->executar(); !r) return r.falha();

    auto linha_da_conversa = banco::conversa_por_id(c, id_da_conversa);
    if (!linha_da_conversa) return linha_da_conversa.falha();
    if (*linha_da_conversa && (*linha_da_conversa)->last_message_key == chave) {
      if (auto r = banco::recompor_conversa(c, id_da_conversa); !r) return r.falha();
    }
    return Resposta::nulo();
  });
}

Saida pendentes(Estado& estado) {
  return banco::com_banco(estado, [&](banco::Conexao& c) -> Saida {
    static const std::string sql =
        banco::selecionar_mensagens("FROM messages WHERE local_status IS NOT NULL AND id IS NULL ORDER BY created_at ASC");
    auto d = c.preparar(sql);
    if (!d) return d.falha();
    auto lista = banco::ler_mensagens(*d);
    if (!lista) return lista.falha();
    return Resposta(banco::em_array(std::move(lista.valor())));
  });
}

}  // namespace quorla::comandos
