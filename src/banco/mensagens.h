// Message records: the store key, the total order of messages, the normalised stored form of a service
// message, and the row operations on `messages`. All operations take the open connection under
// Estado::banco and answer the engine's text on failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "banco/conexao.h"
#include "base/json.h"
#include "base/resultado.h"

namespace quorla::banco {

// "{senderId}:{clientMessageId}" when clientMessageId is a non-empty text, else "p:{publicId}" (a missing
// text counts as empty, so a message with neither has the key "p:").
std::string chave_da_mensagem(const Json& mensagem);

// The total order of messages: server ids ascending; every message with an id before every one without
// (pending ones); those by "createdAt" (absent first), then by "key", both as byte-wise texts.
// Answers <0, 0 or >0 for a against b. Equal ids compare equal whatever else differs.
int ordem_das_mensagens(const Json& a, const Json& b);

// The stored form of an incoming service message, given the stored copy it replaces (null when none).
// Reads both and changes neither; the result has exactly the members of the stored form.
Json normalizar_mensagem(const Json& entrada, const Json* guardada);

// Upserts a message under its "key" (the empty key when it has none), filling every column from the JSON.
// When `chave_antiga` is given and differs, that row is deleted first; callers that pass one run inside a
// transaction. A server id already held under another key is the engine's unique-constraint failure.
Feito gravar_mensagem(Conexao& conexao, const Json& mensagem,
                      const std::optional<std::string>& chave_antiga = std::nullopt);

// The same upsert in two steps, for a writer that prepares its rows before it takes the store: every column
// of a message's row, read and written out of its JSON with no connection, then the row's upsert.
struct LinhaDaMensagem {
  std::string chave;
  std::optional<int64_t> id;
  std::optional<std::string> public_id, client_message_id;
  std::string conversa, remetente, tipo;
  std::optional<std::string> conteudo;
  std::string criada, atualizada;
  std::optional<std::string> apagada, status;
  bool oculta = false, favorita = false;
  std::string data;
};
LinhaDaMensagem linha_da_mensagem(const Json& mensagem);
Feito gravar_linha(Conexao& conexao, const LinhaDaMensagem& linha,
                   const std::optional<std::string>& chave_antiga = std::nullopt);

// The column list every message query reads, in this order, and its reader: `data` parsed (an empty object
// when it does not parse), then "localStatus", "hidden" and "isFavorite" taken from their columns. A data
// text that parses to something else than an object is returned as it is.
inline constexpr const char* colunas_da_mensagem = "data, local_status, hidden, is_favorite";
Resultado<Json> ler_linha_da_mensagem(const Declaracao& linha, int primeira_coluna = 0);
// The same value appended to `saida` as JSON text, spliced from the stored text when it can be (see
// objeto_json.h): for answers that list many messages.
Feito escrever_linha_da_mensagem(std::string& saida, const Declaracao& linha, int primeira_coluna = 0);

Resultado<std::optional<Json>> mensagem_por_id(Conexao& conexao, int64_t id);
Resultado<std::optional<Json>> mensagem_por_chave(Conexao& conexao, std::string_view chave);
// Of the message under a key, only what ordem_das_mensagens and a key comparison read ("id", "createdAt",
// "key", as the full JSON has them); none when no row has that key.
Resultado<std::optional<Json>> ordem_por_chave(Conexao& conexao, std::string_view chave);
// The same from the current row of a query that reads colunas_da_mensagem from column `primeira_coluna` on.
Resultado<Json> ler_ordem_da_mensagem(const Declaracao& linha, int primeira_coluna);
// Deleting a key that is not stored is no failure.
Feito apagar_por_chave(Conexao& conexao, std::string_view chave);
// The conversation's newest visible (not hidden) message: pending ones first, newest "created_at" among
// them; else the highest server id. None when the conversation has no visible message.
Resultado<std::optional<Json>> ultima_mensagem(Conexao& conexao, std::string_view conversa);

// --- For the ingestion ---

// A stored row as the ingestion sees it: the message JSON as every reader answers it, the `key` column
// (which, unlike the JSON, survives a data text that does not parse) and whether the row so far was only
// stored as a conversation's embedded last message (no batch of messages has delivered it yet).
struct MensagemGuardada {
  Json json;
  std::string chave;
  bool so_como_ultima = false;
};
Resultado<std::optional<MensagemGuardada>> guardada_por_id(Conexao& conexao, int64_t id);
Resultado<std::optional<MensagemGuardada>> guardada_por_chave(Conexao& conexao, std::string_view chave);

// The member of `data` that marks a row stored only as a conversation's last message. It never leaves
// the store: ler_linha_da_mensagem drops it.
inline constexpr const char* marca_so_como_ultima = "soComoUltima";
// Clears that mark on a stored row.
Feito desmarcar_so_como_ultima(Conexao& conexao, std::string_view chave);

}  // namespace quorla::banco
