// The conversation commands: list, read, store, patch, leave, read up to a message, count unread.
#include "banco/aberto.h"
#include "banco/comandos.h"
#include "banco/conversas.h"
#include "banco/janela_da_lista.h"
#include "banco/mensagens.h"
#include "banco/objeto_json.h"

namespace quorla::comandos {

using banco::Conexao;

namespace {

// `conversas` given a window: the entries after a position, up to a limit.
Saida janela_de_conversas(Estado& estado, const std::optional<std::vector<Texto>>& ids, const InteiroOpcional& limite,
                          const std::optional<banco::PosicaoNaLista>& apos, bool compacta) {
  return banco::com_leitura(estado, [&](Conexao& c) -> Saida {
    std::string lista;
    QUORLA_TENTAR(banco::escrever_janela_da_lista(c, lista, ids, limite, apos, compacta));
    Resposta r;
    // The text goes into the answer as already written JSON, without building a Json tree for the
    // list.
    r.json = std::move(lista);
    return r;
  });
}

}  // namespace

Saida conversas(Estado& estado, const std::optional<std::vector<Texto>>& ids, const InteiroOpcional& limite,
                const std::optional<banco::PosicaoNaLista>& apos, const std::optional<bool>& compacta) {
  const bool so_da_lista = compacta.value_or(false);
  // Either value alone is enough to choose the window; the code below serves only requests for
  // everything or for named ids.
  if (limite || apos) return janela_de_conversas(estado, ids, limite, apos, so_da_lista);
  return banco::com_leitura(estado, [&](Conexao& c) -> Saida {
    // The rows in list order, each with the row of its last message (the look-up by key, as a join). Given
    // ids, only those rows: a change re-reads what it touched, not a list of thousands.
    static const std::string colunas =
        "SELECT c.id, c.is_pinned, c.is_archived, c.is_muted, c.unread_count, c.last_read_message_id, "
        "c.delivered_up_to_id, c.read_up_to_id, c.last_activity_at, c.last_message_key, c.left_at, c.data, "
        "m.data, m.local_status, m.hidden, m.is_favorite FROM conversations c "
        "LEFT JOIN messages m ON m.key = c.last_message_key ";
    static const std::string ordem = "ORDER BY c.is_pinned DESC, c.last_activity_at DESC";
    static const std::string todas = colunas + ordem;
    static const std::string nomeadas = colunas + "WHERE c.id IN (SELECT value FROM json_each(?)) " + ordem;
    // No `ids` and an empty `ids` differ: the first lists every conversation, the second matches
    // no row and answers "[]".
    auto d = c.preparar(ids ? nomeadas : todas);
    if (!d) return d.falha();
    // The ids travel as one JSON array in a single parameter, so the SQL text is the same for any
    // number of them. The replace handler keeps dump from throwing on an id that is not valid
    // UTF-8.
    if (ids) d->ligar(1, Json(*ids).dump(-1, ' ', false, Json::error_handler_t::replace));
    // The whole list is nearly as long as it was the last time: one buffer of about that size spares the
    // dozen doublings a text of megabytes goes through, each copying what was written and touching fresh pages.
    thread_local size_t tamanho_anterior[2] = {0, 0};
    std::string lista;
    // Adds a sixteenth plus 64 bytes for growth: after a list of 1600000 bytes it reserves
    // 1700064. Compact and whole lists differ in size, so each has its own slot, and each thread
    // its own pair.
    if (!ids) lista.reserve(tamanho_anterior[so_da_lista] + tamanho_anterior[so_da_lista] / 16 + 64);
    lista += '[';
    // `primeira` turns false in the loop's step, after the first entry is written, so commas fall
    // only between entries and no rows gives "[]".
    for (bool primeira = true;; primeira = false) {
      auto passo = d->passo();
      if (!passo) return passo.falha();
      if (!*passo) break;
      if (!primeira) lista += ',';
      QUORLA_TENTAR(so_da_lista ? banco::escrever_entrada_compacta(lista, *d) : banco::escrever_entrada_da_lista(lista, *d));
    }
    lista += ']';
    // An answer for named ids is not recorded, as its small size would spoil the estimate for the
    // next whole list.
    if (!ids) tamanho_anterior[so_da_lista] = lista.size();
    Resposta r;
    r.json = std::move(lista);
    return r;
  });
}

Saida conversa(Estado& estado, const Texto& id) {
  return banco::com_banco(estado, [&](Conexao& c) -> Saida {
    auto linha = banco::conversa_por_id(c, id);
    if (!linha) return linha.falha();
    if (!*linha) return Resposta::nulo();
    return Resposta(banco::conversa_em_json(**linha));
  });
}

Saida gravar_conversas(Estado& estado, const std::vector<Json>& lista) {
  return banco::com_banco_em_transacao(estado, [&](Conexao& c) -> Saida {
    QUORLA_TENTAR(banco::aplicar_conversas(c, lista));
    return Resposta::nulo();
  });
}

Saida ajustar_conversa(Estado& estado, const Texto& id, const Json& patch) {
  return banco::com_banco(estado, [&](Conexao& c) -> Saida {
    QUORLA_TENTAR(banco::aplicar_ajuste(c, id, patch));
    return Resposta::nulo();
  });
}

// Applies the same leftAt patch to each id inside one transaction, so the conversations are marked
// as left together.
Saida marcar_saida(Estado& estado, const std::vector<Texto>& ids, const Texto& quando) {
  return banco::com_banco_em_transacao(estado, [&](Conexao& c) -> Saida {
    const Json patch = {{"leftAt", quando}};
    for (const auto& id : ids) QUORLA_TENTAR(banco::aplicar_ajuste(c, id, patch));
    return Resposta::nulo();
  });
}

namespace {
// Reads the first column of the next row. No row and a NULL column both come back as an empty
// optional, separate from a failure; MAX over no rows takes the NULL path.
Resultado<std::optional<int64_t>> um_inteiro(banco::Declaracao& d) {
  auto linha = d.passo();
  if (!linha) return linha.falha();
  if (!*linha) return std::optional<int64_t>{};
  return d.inteiro_opcional(0);
}
}  // namespace

// Moves the read position forward and recounts what is still unread. A conversation that is not
// stored answers null, with nothing written.
Saida minha_leitura(Estado& estado, const Texto& conversa, int64_t ate, const Texto& eu) {
  return banco::com_banco_em_transacao(estado, [&](Conexao& c) -> Saida {
    auto guardada = banco::conversa_por_id(c, conversa);
    if (!guardada) return guardada.falha();
    if (!*guardada) return Resposta::nulo();
    const auto& linha = **guardada;
    // The position never goes back: with 80 already read, a late call with ate = 50 keeps 80. No
    // earlier position counts as 0.
    const int64_t posicao = std::max(ate, linha.last_read_message_id.value_or(0));

    // Counts the stored messages after the position that came from someone else, leaving out
    // system and hidden ones.
    auto contar = c.preparar(
        "SELECT COUNT(*) FROM messages WHERE conversation_id = ? AND id > ? AND sender_id <> ? "
        "AND type <> 'SYSTEM' AND hidden = 0");
    if (!contar) return contar.falha();
    contar->ligar(1, conversa).ligar(2, posicao).ligar(3, eu);
    auto restantes = um_inteiro(*contar);
    if (!restantes) return restantes.falha();

    auto maior = c.preparar("SELECT MAX(id) FROM messages WHERE conversation_id = ?");
    if (!maior) return maior.falha();
    maior->ligar(1, conversa);
    auto mais_nova = um_inteiro(*maior);
    if (!mais_nova) return mais_nova.falha();

    Json json = banco::conversa_em_json(linha);
    json["id"] = linha.id;
    json["lastReadMessageId"] = posicao;
    // Reading can lower the stored count but not raise it: with 10 unread, a local count of 3
    // gives 3, while a local count of 15 stays at 10. Reaching the newest stored id gives 0
    // directly.
    json["unreadCount"] = *mais_nova && posicao >= **mais_nova
                              ? int64_t{0}
                              : std::min(restantes->value_or(0), linha.unread_count);
    // The last message key and activity time are passed back unchanged, because reading a
    // conversation must not move it in the list, which is ordered by that time.
    QUORLA_TENTAR(banco::gravar_conversa(c, std::move(json), linha.last_message_key, linha.last_activity_at));
    return Resposta::nulo();
  });
}

Saida total_nao_lidas(Estado& estado) {
  return banco::com_leitura(estado, [](Conexao& c) -> Saida {
    // SUM over no rows is NULL, so COALESCE makes an empty list count as 0. Archived and muted
    // conversations are left out of the total.
    auto d = c.preparar("SELECT COALESCE(SUM(unread_count), 0) FROM conversations WHERE is_archived = 0 AND is_muted = 0");
    if (!d) return d.falha();
    auto total = um_inteiro(*d);
    if (!total) return total.falha();
    return Resposta(Json(total->value_or(0)));
  });
}

}  // namespace quorla::comandos
