// Conversation records: rows of `conversations`, their JSON, the merge of service conversations, the last
// message and activity, the unread count and the read marks. Operations take the open connection under
// Estado::banco and answer the engine's text on failure; the ones that write several rows expect the
// caller's transaction.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "banco/conexao.h"
#include "banco/ingestao.h"
#include "banco/objeto_json.h"
#include "base/json.h"
#include "base/resultado.h"

namespace quorla::banco {

// One row as read back with colunas_da_conversa, in that order.
struct LinhaDeConversa {
  std::string id;
  bool is_pinned = false;
  bool is_archived = false;
  bool is_muted = false;
  int64_t unread_count = 0;
  std::optional<int64_t> last_read_message_id;
  std::optional<int64_t> delivered_up_to_id;
  std::optional<int64_t> read_up_to_id;
  std::string last_activity_at;
  std::optional<std::string> last_message_key;
  std::optional<std::string> left_at;
  std::string data;
};

inline constexpr const char* colunas_da_conversa =
    "id, is_pinned, is_archived, is_muted, unread_count, last_read_message_id, delivered_up_to_id, "
    "read_up_to_id, last_activity_at, last_message_key, left_at, data";
// A column of another kind than expected is a failure of the query.
Resultado<LinhaDeConversa> ler_linha_da_conversa(const Declaracao& linha);

Resultado<std::optional<LinhaDeConversa>> conversa_por_id(Conexao& conexao, std::string_view id);

// `data` (an empty object when it does not parse or is no object) with the columns' flags, unread count,
// marks and "leftAt" in place of its own.
Json conversa_em_json(const LinhaDeConversa& linha);

// Appends the list entry (`conversas`) of the current row of a query that reads colunas_da_conversa and,
// from column 12 on, colunas_da_mensagem of the row's last message (NULL when there is none).
Feito escrever_entrada_da_lista(std::string& saida, const Declaracao& linha);
// The same entry with only the members the conversation list shows (its rows, tabs, folders, search and counts),
// in the entry's own order and text: the flags, counts and marks, the title, avatar and draft, "lastActivityAt",
// and of "lastLocal" what its preview line, delivery ticks and time read. A large account's list is read whole
// at every start; the members, rights and options of each entry are most of its text.
Feito escrever_entrada_compacta(std::string& saida, const Declaracao& linha);

// Upserts every column from the object (absent members reset their columns) plus the caller's last
// message key and last activity; `data` keeps the object with "lastMessage": null.
Feito gravar_conversa(Conexao& conexao, Json conversa, const std::optional<std::string>& chave_da_ultima,
                      const std::string& ultima_atividade);

// Stores service conversations, in list order: members kept when an element has none, read marks only
// rising, the unread rule for readings the service has not seen yet, the embedded "lastMessage" stored
// as a message (and made the last one unless a newer visible one is stored), the members' users.
// Elements without a text "id" are skipped.
Feito aplicar_conversas(Conexao& conexao, const std::vector<Json>& lista);

// After `mensagem` (its stored form) was written: raises the conversation's last message and activity
// when it is the newest, adds one unread when asked, raises "updatedAt". An unknown conversation is left
// alone.
Feito atualizar_conversa(Conexao& conexao, const Json& mensagem, bool soma_uma_nao_lida);

// The conversations that a batch of stored messages brings up to date, kept in memory and written once
// each by gravar(): the rows end exactly as one atualizar_conversa per message, in the same order, would
// leave them. Nothing else may write those conversations, or any message, between the first look-up and
// gravar().
class ConversasDoLote {
 public:
  explicit ConversasDoLote(Conexao& conexao) : c_(conexao) {}

  // The row as it stands after the updates so far (data aside); null when the conversation is not stored.
  Resultado<const LinhaDeConversa*> linha(const std::string& id);
  // atualizar_conversa on that state.
  Feito atualizar(const Json& mensagem, bool soma_uma_nao_lida);
  // Writes every conversation that changed.
  Feito gravar();
  // Reads these conversations, and the order of each one's last message, in one query instead of two per
  // conversation, for the look-ups to come. Rows and messages that do not read cleanly are left to those
  // look-ups, which then report the failure where it was reported before.
  void antecipar(const std::vector<std::string>& ids);
  // What the batch of messages wrote and deleted (ingerir_mensagens), so that a message it wrote is ordered
  // from its item rather than read back. Both must outlive the lote, and nothing else may have written
  // those keys since.
  void conhecer(const std::vector<MensagemIngerida>& itens, const ChavesDoLote& chaves) {
    itens_ = &itens;
    chaves_ = &chaves;
  }

 private:
  // An update sets the same members whatever the row held (the columns' members, "id", "lastMessage" and
  // "updatedAt"), so a row is kept as it was read plus those values, and its data text is made only when it
  // is written.
  struct Atual {
    LinhaDeConversa linha;  // the columns as written so far; `data` as read when `canonica`
    // When the stored text is the JSON writer's own (membros_canonicos), its members, into linha.data:
    // the new text splices the set members into them. Otherwise the document of the row.
    bool canonica = false;
    std::vector<MembroDeTopo> membros;
    Json documento;
    std::optional<std::string> atualizada;  // the conversation's "updatedAt" text
    std::string atividade_lida;              // last_activity_at as the row was read
    bool alterada = false;
  };
  void preparar(Atual& a);
  Feito escrever(const Atual& a);
  Resultado<Atual*> carregar(const std::string& id);
  // What orders the message stored under a key (null when no row has it). Messages do not change while
  // the batch's conversations are brought up to date, so each key is read once.
  Resultado<const Json*> ordem(const std::string& chave);

  Conexao& c_;
  std::map<std::string, std::optional<Atual>> conversas_;
  std::map<std::string, std::optional<Json>> mensagens_;
  const std::vector<MensagemIngerida>* itens_ = nullptr;
  const ChavesDoLote* chaves_ = nullptr;
};

// After messages were deleted or hidden: the last message becomes the newest visible one; counts, marks
// and activity stay.
Feito recompor_conversa(Conexao& conexao, std::string_view id);

// Merges a patch object into a stored conversation: marks only rise, other members are set as given (null
// included). The row keeps its id whatever the patch says. Unknown ids and patches that are not objects
// change nothing.
Feito aplicar_ajuste(Conexao& conexao, std::string_view id, const Json& patch);

}  // namespace quorla::banco
