#include "banco/janela_da_lista.h"

#include "banco/conversas.h"
#include "base/json.h"

namespace quorla::banco {

Feito escrever_janela_da_lista(Conexao& c, std::string& saida, const std::optional<std::vector<std::string>>& ids,
                               std::optional<int64_t> limite, const std::optional<PosicaoNaLista>& apos,
                               bool compacta) {
  // The window's ids are chosen first, from the conversations alone (no message row is read for an entry left
  // out), then joined with their last messages; each clause is switched off by a null parameter.
  static const std::string sql =
      "SELECT c.id, c.is_pinned, c.is_archived, c.is_muted, c.unread_count, c.last_read_message_id, "
      "c.delivered_up_to_id, c.read_up_to_id, c.last_activity_at, c.last_message_key, c.left_at, c.data, "
      "m.data, m.local_status, m.hidden, m.is_favorite FROM ("
      "SELECT id FROM conversations "
      "WHERE (?1 IS NULL OR id IN (SELECT value FROM json_each(?1))) "
      "AND (?2 IS NULL OR (is_pinned, last_activity_at, id) < (?2, ?3, ?4)) "
      "ORDER BY is_pinned DESC, last_activity_at DESC, id DESC LIMIT ?5) j "
      "JOIN conversations c ON c.id = j.id LEFT JOIN messages m ON m.key = c.last_message_key "
      "ORDER BY c.is_pinned DESC, c.last_activity_at DESC, c.id DESC";
  auto d = c.preparar(sql);
  if (!d) return d.falha();
  if (ids) d->ligar(1, Json(*ids).dump(-1, ' ', false, Json::error_handler_t::replace));
  if (apos) d->ligar(2, apos->fixada).ligar(3, apos->atividade).ligar(4, apos->id);
  d->ligar(5, limite ? std::max<int64_t>(*limite, 0) : int64_t{-1});  // a negative LIMIT is no limit
  saida += '[';
  for (bool primeira = true;; primeira = false) {
    auto passo = d->passo();
    if (!passo) return passo.falha();
    if (!*passo) break;
    if (!primeira) saida += ',';
    QUORLA_TENTAR(compacta ? escrever_entrada_compacta(saida, *d) : escrever_entrada_da_lista(saida, *d));
  }
  saida += ']';
  return feito();
}

}  // namespace quorla::banco
