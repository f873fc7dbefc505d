/*
 * Merges incoming service messages with their stored copies, writes them as rows of `messages` and
 * reads those rows back as JSON. On the way in, a message becomes one JSON object, then a plain
 * row value built without a connection, then an upsert. The row keeps the whole JSON in `data` and
 * copies some members into columns for queries. On the way out, the status, hidden and favourite
 * columns override what `data` says. Readers that need few changes or few members work on the
 * stored text directly and fall back to a full parse when that text is not in the strict form they
 * accept.
 */
#include "banco/mensagens.h"

#include <string_view>
#include <type_traits>

#include "banco/json_leitura.h"
#include "banco/objeto_json.h"

namespace quorla::banco {

std::string chave_da_mensagem(const Json& m) {
  auto cliente = texto_de(m, "clientMessageId");
  // An empty clientMessageId counts as none. Sender "u1" with client id "c9" gives "u1:c9"; with
  // an empty client id and publicId "x" the key is "p:x".
  if (cliente && !cliente->empty()) return texto_de(m, "senderId").value_or("") + ":" + *cliente;
  return "p:" + texto_de(m, "publicId").value_or("");
}

namespace {
// Absent sorts before any text; texts byte by byte.
int comparar_opcionais(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // With at least one side absent, the difference of the presence flags is the answer: 0 when both
  // are absent, 1 when only a is present, -1 when only b is.
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  return comparar_textos(*a, *b);
}
}  // namespace

int ordem_das_mensagens(const Json& a, const Json& b) {
  auto ia = inteiro_de(a, "id");
  auto ib = inteiro_de(b, "id");
  // Compared rather than subtracted, since the difference of two distant 64-bit ids could
  // overflow.
  if (ia && ib) return *ia < *ib ? -1 : (*ia > *ib ? 1 : 0);
  if (ia) return -1;
  if (ib) return 1;
  if (int c = comparar_opcionais(texto_de(a, "createdAt"), texto_de(b, "createdAt")); c != 0) return c;
  return comparar_opcionais(texto_de(a, "key"), texto_de(b, "key"));
}

namespace {

// Turns a missing member into an explicit JSON null, so the fixed members of the stored form exist
// even when the source lacks them.
Json ou_nulo(const Json* v) { return v ? *v : Json(); }

// The incoming member when present and not null, else the stored one when present and not null.
const Json* primeiro_presente(const Json& entrada, const Json& guardada, std::string_view nome) {
  if (presente(entrada, nome)) return membro(entrada, nome);
  if (presente(guardada, nome)) return membro(guardada, nome);
  return nullptr;
}

// The pointer refers into `v`, so it is usable only while `v` lives unchanged. A member of another
// type counts as absent.
const Json* objeto_em(const Json& v, std::string_view nome) {
  const Json* m = membro(v, nome);
  return m && m->is_object() ? m : nullptr;
}

}  // namespace

// Three states steer the merge: deleted drops the content, purged falls back on what the store
// still holds, and view-once lets the incoming attachment list rule. Each member then has its own
// source: incoming only, stored only, or incoming with the stored value as fallback.
Json normalizar_mensagem(const Json& in, const Json* guardada) {
  static const Json nenhuma = Json();  // not an object: every member absent
  const Json& st = guardada ? *guardada : nenhuma;

  const bool apagada = presente(in, "deletedAt");
  // Deletion wins over purging: with both set, the message is treated as deleted and nothing is
  // kept from the stored content.
  const bool purgada = verdadeiro(in, "purged") && !apagada;
  // A stored copy already marked unavailable has no content worth keeping, so it does not count as
  // kept here.
  const bool conteudo_mantido = purgada && guardada != nullptr && !verdadeiro(st, "unavailable");
  const bool visualizacao_unica = verdadeiro(in, "viewOnce") || verdadeiro(st, "viewOnce");

  Json o = Json::object();
  auto chave = texto_de(st, "key");
  // The stored key wins over a computed one, so the row keeps its identity. A row stored as
  // "u1:c9" stays under that key even if the incoming copy lacks clientMessageId and would give
  // "p:x".
  o["key"] = chave ? *chave : chave_da_mensagem(in);
  // These come from the incoming message alone: one it omits becomes null, even if the stored copy
  // had a value.
  for (const char* k : {"id", "publicId", "clientMessageId", "conversationId", "senderId", "type", "replyToMessageId",
                        "forwardedFromMessageId", "createdAt", "editedAt", "deletedAt", "updatedAt"}) {
    o[k] = ou_nulo(membro(in, k));
  }

  const Json* remetente = objeto_em(in, "sender");
  for (auto [nosso, deles] : {std::pair{"senderName", "name"}, std::pair{"senderAvatarUrl", "avatarUrl"}}) {
    o[nosso] = remetente && presente(*remetente, deles) ? *membro(*remetente, deles) : ou_nulo(membro(st, nosso));
  }

  // A purge without kept content ends in the last branch and takes whatever content came in, often
  // the null that the unavailable check below looks for.
  if (apagada) o["content"] = nullptr;
  else if (conteudo_mantido) o["content"] = ou_nulo(membro(st, "content"));
  else o["content"] = ou_nulo(membro(in, "content"));

  const Json* resposta = membro(in, "replyTo");
  if (resposta == nullptr) {
    o["replyTo"] = nullptr;
  } else {
    const Json* resposta_guardada = membro(st, "replyTo");
    auto id_novo = inteiro_de(*resposta, "id");
    // A purged quote keeps its stored text only if both refer to the same message, say 41 and 41.
    // `id_novo` must be tested first, because two absent ids would compare equal.
    bool mantem = verdadeiro(*resposta, "purged") && resposta_guardada != nullptr && id_novo &&
                  id_novo == inteiro_de(*resposta_guardada, "id");
    o["replyTo"] = mantem ? *resposta_guardada : *resposta;
  }

  // An empty incoming list normally leaves the stored attachments in place. For a view-once
  // message that is not purged it replaces them, so attachments withdrawn by the service disappear
  // here too.
  Json anexos = lista_de(in, "attachments");
  if (apagada) o["attachments"] = Json::array();
  else if (visualizacao_unica && !purgada) o["attachments"] = std::move(anexos);
  else if (!anexos.empty()) o["attachments"] = std::move(anexos);
  else o["attachments"] = lista_de(st, "attachments");

  o["localAttachments"] = Json::array();
  const Json* reacoes = membro(in, "reactions");
  o["reactions"] = reacoes && reacoes->is_array() ? *reacoes : Json::array();
  const Json* favorita = membro(in, "isFavorite");
  o["isFavorite"] = favorita && favorita->is_boolean() ? *favorita : Json(false);
  o["localStatus"] = nullptr;
  const Json* oculta = membro(st, "hidden");
  // Hiding is taken from the stored copy alone, so a new delivery of the message does not make it
  // visible again.
  o["hidden"] = oculta && oculta->is_boolean() ? *oculta : Json(false);

  // Runs after content and attachments are settled, since it tests the merged result. A missing
  // type also differs from "SYSTEM", so such a message can be marked. The mark makes the next
  // purge skip the stored content.
  if (purgada && !conteudo_mantido && o["content"].is_null() && o["attachments"].empty() &&
      texto_de(in, "type") != "SYSTEM") {
    o["unavailable"] = true;
  }

  for (const char* k : {"poll", "expiresAt"}) {
    if (const Json* v = primeiro_presente(in, st, k)) o[k] = *v;
  }
  // These flags are sticky: once stored as true, an incoming false or missing value does not clear
  // them.
  for (const char* k : {"silent", "spoiler"}) {
    if (verdadeiro(in, k) || verdadeiro(st, k)) o[k] = true;
  }
  if (visualizacao_unica) {
    o["viewOnce"] = true;
    const Json* aberta_por = membro(in, "viewOnceOpenedBy");
    if (!aberta_por || !aberta_por->is_array()) aberta_por = membro(st, "viewOnceOpenedBy");
    o["viewOnceOpenedBy"] = aberta_por && aberta_por->is_array() ? *aberta_por : Json::array();
  }
  if (!apagada) {
    // A purged message prefers its stored `meta`. Otherwise only the incoming one counts, so a
    // `meta` missing from an unpurged message is dropped rather than carried over.
    const Json* meta = purgada ? objeto_em(st, "meta") : nullptr;
    if (!meta) meta = objeto_em(in, "meta");
    if (meta) o["meta"] = *meta;
    for (const char* k : {"sticker", "live", "views", "authorSignature", "topicId"}) {
      if (const Json* v = primeiro_presente(in, st, k)) o[k] = *v;
    }
  }
  return o;
}

LinhaDaMensagem linha_da_mensagem(const Json& m) {
  LinhaDaMensagem l;
  l.chave = texto_de(m, "key").value_or("");
  l.id = inteiro_de(m, "id");
  l.public_id = texto_de(m, "publicId");
  l.client_message_id = texto_de(m, "clientMessageId");
  l.conversa = texto_de(m, "conversationId").value_or("");
  l.remetente = texto_de(m, "senderId").value_or("");
  // The default goes into the column only; the JSON written to `data` keeps its own value for
  // "type".
  l.tipo = texto_de(m, "type").value_or("TEXT");
  l.conteudo = texto_de(m, "content");
  auto criada = texto_de(m, "createdAt");
  auto atualizada = texto_de(m, "updatedAt");
  l.criada = criada.value_or("");
  // Without an update time the creation time stands in, so the column has text even for a message
  // that was not updated.
  l.atualizada = atualizada ? *atualizada : l.criada;
  l.apagada = texto_de(m, "deletedAt");
  l.status = texto_de(m, "localStatus");
  l.oculta = verdadeiro(m, "hidden");
  l.favorita = verdadeiro(m, "isFavorite");
  l.data = escrever_json(m);
  return l;
}

Feito gravar_linha(Conexao& c, const LinhaDaMensagem& l, const std::optional<std::string>& chave_antiga) {
  // The old row must go before the upsert: it may hold the same server id, and inserting that id
  // under the new key would then break the unique constraint. With equal keys the upsert replaces
  // the row in place.
  if (chave_antiga && *chave_antiga != l.chave) QUORLA_TENTAR(apagar_por_chave(c, *chave_antiga));

  // Only a clash on `key` becomes an update; `excluded` names the values this insert offered.
  // Columns, placeholders and the bindings below share one order, so a new column must be added to
  // all of them and to the update list.
  auto d = c.preparar(
      "INSERT INTO messages (key, id, public_id, client_message_id, conversation_id, sender_id, type, content, "
      "created_at, updated_at, deleted_at, local_status, hidden, is_favorite, data)\n"
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)\n"
      "ON CONFLICT(key) DO UPDATE SET id = excluded.id, public_id = excluded.public_id, "
      "client_message_id = excluded.client_message_id, conversation_id = excluded.conversation_id, "
      "sender_id = excluded.sender_id, type = excluded.type, content = excluded.content, "
      "created_at = excluded.created_at, updated_at = excluded.updated_at, deleted_at = excluded.deleted_at, "
      "local_status = excluded.local_status, hidden = excluded.hidden, is_favorite = excluded.is_favorite, "
      "data = excluded.data");
  if (!d) return d.falha();
  d->ligar(1, l.chave)
      .ligar(2, l.id)
      .ligar(3, l.public_id)
      .ligar(4, l.client_message_id)
      .ligar(5, l.conversa)
      .ligar(6, l.remetente)
      .ligar(7, l.tipo)
      .ligar(8, l.conteudo)
      .ligar(9, l.criada)
      .ligar(10, l.atualizada)
      .ligar(11, l.apagada)
      .ligar(12, l.status)
      .ligar(13, l.oculta)
      .ligar(14, l.favorita)
      .ligar(15, l.data);
  return d->executar();
}

Feito gravar_mensagem(Conexao& c, const Json& m, const std::optional<std::string>& chave_antiga) {
  return gravar_linha(c, linha_da_mensagem(m), chave_antiga);
}

namespace {

// A parsed row with the last-message mark taken out of its JSON and reported beside it.
struct Lida {
  Json json;
  bool so_como_ultima = false;
};

// The four columns of a message row from column k on: data, local status, hidden, favourite. `Texto` is
// std::string for a copy of `data`, std::string_view to read it in place while the row is current.
template <class Texto>
struct ColunasDe {
  Texto data;
  std::optional<std::string> status;
  int64_t oculta;
  int64_t favorita;
};
using Colunas = ColunasDe<std::string>;

template <class Texto = std::string>
Resultado<ColunasDe<Texto>> ler_colunas(const Declaracao& linha, int k) {
  // `if constexpr` discards the other branch, so the lambda's result type follows `Texto`: a view
  // into the row or an owned copy.
  auto data = [&] {
    if constexpr (std::is_same_v<Texto, std::string_view>) return linha.texto_vista(k);
    else return linha.texto(k);
  }();
  if (!data) return data.falha();
  auto status = linha.texto_opcional(k + 1);
  if (!status) return status.falha();
  auto oculta = linha.inteiro(k + 2);
  if (!oculta) return oculta.falha();
  auto favorita = linha.inteiro(k + 3);
  if (!favorita) return favorita.falha();
  return ColunasDe<Texto>{std::move(*data), std::move(*status), *oculta, *favorita};
}

// The full-parse reader, and the reference for the spliced one. Text that does not parse becomes
// an empty object that still receives the three column values, while an array or scalar passes
// through without them.
Resultado<Lida> ler_linha(const Declaracao& linha, int k = 0) {
  auto colunas = ler_colunas(linha, k);
  if (!colunas) return colunas.falha();
  auto& data = colunas->data;
  auto& status = colunas->status;
  auto* oculta = &colunas->oculta;
  auto* favorita = &colunas->favorita;

  auto v = ler_json(data);
  Lida l{v ? std::move(*v) : Json::object()};
  if (l.json.is_object()) {
    // `erase` returns how many members it removed, so one call both strips the mark and tells
    // whether it was there.
    l.so_como_ultima = l.json.erase(marca_so_como_ultima) > 0;
    l.json["localStatus"] = status ? Json(*status) : Json();
    l.json["hidden"] = *oculta == 1;
    l.json["isFavorite"] = *favorita == 1;
  }
  return l;
}

// One row (or none) of "SELECT <columns>[, key] FROM messages WHERE <coluna> = ?".
template <class Chave>
Resultado<std::optional<MensagemGuardada>> uma(Conexao& c, const std::string& sql, const Chave& valor) {
  auto d = c.preparar(sql);
  if (!d) return d.falha();
  d->ligar(1, valor);
  auto linha = d->passo();
  if (!linha) return linha.falha();
  // No matching row is a success with an empty optional, distinct from a failed query.
  if (!*linha) return std::optional<MensagemGuardada>{};
  auto l = ler_linha(*d);
  if (!l) return l.falha();
  MensagemGuardada g{std::move(l->json), {}, l->so_como_ultima};
  // Column 4 is `key`, right after the four message columns 0 to 3. A null key leaves `chave`
  // empty.
  if (!d->nula(4)) {
    auto chave = d->texto(4);
    if (!chave) return chave.falha();
    g.chave = std::move(*chave);
  }
  return std::optional<MensagemGuardada>(std::move(g));
}

Resultado<std::optional<Json>> so_json(Resultado<std::optional<MensagemGuardada>> g) {
  if (!g) return g.falha();
  if (!*g) return std::optional<Json>{};
  return std::optional<Json>(std::move((*g)->json));
}

const std::string sql_por_id = std::string("SELECT ") + colunas_da_mensagem + ", key FROM messages WHERE id = ?";
const std::string sql_por_chave = std::string("SELECT ") + colunas_da_mensagem + ", key FROM messages WHERE key = ?";

}  // namespace

Resultado<Json> ler_linha_da_mensagem(const Declaracao& linha, int primeira_coluna) {
  auto l = ler_linha(linha, primeira_coluna);
  if (!l) return l.falha();
  return std::move(l->json);
}

Feito escrever_linha_da_mensagem(std::string& saida, const Declaracao& linha, int k) {
  auto c = ler_colunas<std::string_view>(linha, k);
  if (!c) return c.falha();
  // The list holds views into the current row's text, so its entries matter only until the
  // statement moves on. Reusing it per thread saves an allocation per row.
  thread_local std::vector<MembroDeTopo> membros;
  if (membros_de_topo(c->data, membros)) {
    // Kept from row to row: a list of messages builds no list of replacements per row.
    thread_local std::vector<Substituicao> subs = {
        {"hidden", ""}, {"isFavorite", ""}, {"localStatus", ""}, {marca_so_como_ultima, "", true}};
    // The indexes rely on the list above staying in byte order of its keys, which the splice also
    // requires. With hidden 1, favourite 0 and no status, {"hidden":false,"id":5} comes out as
    // {"hidden":true,"id":5,"isFavorite":false,"localStatus":null}.
    subs[0].valor = c->oculta == 1 ? "true" : "false";
    subs[1].valor = c->favorita == 1 ? "true" : "false";
    if (c->status) subs[2].valor = como_texto_json(*c->status);
    else subs[2].valor = "null";
    escrever_com_membros(saida, membros, subs);
    return feito();
  }
  // Nothing has been appended to `saida` yet at this point, so the full parse can write the whole
  // object itself.
  auto m = ler_linha_da_mensagem(linha, k);
  if (!m) return m.falha();
  saida += escrever_json(*m);
  return feito();
}

Resultado<std::optional<MensagemGuardada>> guardada_por_id(Conexao& c, int64_t id) { return uma(c, sql_por_id, id); }

Resultado<std::optional<MensagemGuardada>> guardada_por_chave(Conexao& c, std::string_view chave) {
  return uma(c, sql_por_chave, chave);
}

Resultado<std::optional<Json>> mensagem_por_id(Conexao& c, int64_t id) { return so_json(guardada_por_id(c, id)); }

Resultado<std::optional<Json>> mensagem_por_chave(Conexao& c, std::string_view chave) {
  return so_json(guardada_por_chave(c, chave));
}

Resultado<std::optional<Json>> ordem_por_chave(Conexao& c, std::string_view chave) {
  // Does not select the `key` column: the "key" in the answer comes from the JSON in `data`.
  static const std::string sql = std::string("SELECT ") + colunas_da_mensagem + " FROM messages WHERE key = ?";
  auto d = c.preparar(sql);
  if (!d) return d.falha();
  d->ligar(1, chave);
  auto linha = d->passo();
  if (!linha) return linha.falha();
  if (!*linha) return std::optional<Json>{};
  auto o = ler_ordem_da_mensagem(*d, 0);
  if (!o) return o.falha();
  return std::optional<Json>(std::move(*o));
}

Resultado<Json> ler_ordem_da_mensagem(const Declaracao& linha, int k) {
  auto colunas = ler_colunas<std::string_view>(linha, k);  // the same column checks as a full read
  if (!colunas) return colunas.falha();
  thread_local std::vector<MembroDeTopo> membros;
  if (membros_de_topo(colunas->data, membros)) {
    Json o = Json::object();
    for (const auto& m : membros) {
      // The name and value are copied out of the row, so the result outlives the statement.
      // Members the text lacks stay absent, and the ordering handles that.
      if (m.chave == "createdAt" || m.chave == "id" || m.chave == "key") o[std::string(m.chave)] = valor_do_membro(m.valor);
    }
    return o;
  }
  // The fallback returns the full message rather than three members; comparisons read the same
  // ones from it.
  return ler_linha_da_mensagem(linha, k);
}

Feito apagar_por_chave(Conexao& c, std::string_view chave) {
  auto d = c.preparar("DELETE FROM messages WHERE key = ?");
  if (!d) return d.falha();
  d->ligar(1, chave);
  return d->executar();
}

Resultado<std::optional<Json>> ultima_mensagem(Conexao& c, std::string_view conversa) {
  // Two walks of the (conversation_id, id) index, each stopping at its first visible row, rather than one
  // ordering of the whole conversation: the pending ones (id NULL, few), then the ids from the highest down.
  static const std::string pendente = std::string("SELECT ") + colunas_da_mensagem +
                                      " FROM messages WHERE conversation_id = ? AND id IS NULL AND hidden = 0 "
                                      "ORDER BY created_at DESC LIMIT 1";
  static const std::string com_id = std::string("SELECT ") + colunas_da_mensagem +
                                    " FROM messages WHERE conversation_id = ? AND id IS NOT NULL AND hidden = 0 "
                                    "ORDER BY id DESC LIMIT 1";
  // The order of the two queries is the rule itself: a pending message wins over one with an id,
  // even if it was created earlier. The second query runs only when the first finds no row.
  for (const std::string* sql : {&pendente, &com_id}) {
    auto d = c.preparar(*sql);
    if (!d) return d.falha();
    d->ligar(1, conversa);
    auto linha = d->passo();
    if (!linha) return linha.falha();
    if (!*linha) continue;
    auto m = ler_linha_da_mensagem(*d);
    if (!m) return m.falha();
    return std::optional<Json>(std::move(*m));
  }
  return std::optional<Json>{};
}

Feito desmarcar_so_como_ultima(Conexao& c, std::string_view chave) {
  static const std::string sql =
      std::string("UPDATE messages SET data = json_remove(data, '$.") + marca_so_como_ultima + "') WHERE key = ?";
  auto d = c.preparar(sql);
  if (!d) return d.falha();
  d->ligar(1, chave);
  return d->executar();
}

}  // namespace quorla::banco
