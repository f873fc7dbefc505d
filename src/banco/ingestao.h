// Ingestion of service messages: stores a batch in normalised form, replacing pending local copies and
// older copies of the same message, and tells what changed.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "banco/conexao.h"
#include "base/json.h"
#include "base/resultado.h"

namespace quorla::banco {

struct MensagemIngerida {
  Json guardada;   // the message as the store now holds it (the copy written, or the stored one kept)
  bool nova;       // first time a batch of messages delivers it (see OrigemDaIngestao)
  bool alterada;   // its row was written, or a duplicate row deleted
};

enum class OrigemDaIngestao {
  // Messages delivered as messages (ingerir, the history import).
  mensagens,
  // The last message embedded in a service conversation (aplicar_conversas). Such a row is marked, so that
  // the batch of messages that delivers it later still sees it as new: its receipt and notice are not lost.
  ultima_de_conversa,
};

// What a batch left under the keys whose rows it wrote or deleted: the index of the item whose `guardada` it
// wrote there last, or none where it deleted the row. A key whose row it changed otherwise is not listed.
using ChavesDoLote = std::unordered_map<std::string, std::optional<size_t>>;

// One item per message, in input order; the senders are stored as users at the end. Opens no transaction:
// every caller runs it inside one, which undoes everything on a failure.
// With `inalteradas_sem_copia`, an item whose row did not change (alterada false) may come with a null
// `guardada`, sparing the read of a stored copy that the caller does not look at.
Resultado<std::vector<MensagemIngerida>> ingerir_mensagens(
    Conexao& conexao, std::span<const Json> mensagens,
    OrigemDaIngestao origem = OrigemDaIngestao::mensagens, bool inalteradas_sem_copia = false,
    ChavesDoLote* chaves = nullptr);

}  // namespace quorla::banco
