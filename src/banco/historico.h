// The phone-history import: download, open and parse the package and write out each message's row without
// the store lock, then check the account and write users, new conversations and messages in one immediate
// transaction under it.
//
// Thread safety: runs on any thread (the command runs on a worker); it takes Estado::banco only for its
// checks and its transaction, never while the network is used.
#pragma once

#include <chrono>
#include <string>

#include "banco/pacote_historico.h"
#include "base/estado.h"
#include "base/resposta.h"

namespace quorla::banco::historico {

// How long each phase took, for measurement. The text is inflated as it is parsed and each message written out as
// its row as it is read: `interpretar` holds all three.
struct Medicoes {
  std::chrono::nanoseconds download{}, decifrar{}, interpretar{}, transacao{}, trava{};
  uint64_t bytes_do_pacote = 0;
  uint64_t bytes_do_documento = 0;
};

// `importar_historico` with explicit bounds; answers {"mensagens", "conversas"} in that order.
Saida importar(Estado& estado, const std::string& chave, const std::string& url, const std::string& eu,
               const Limites& limites, Medicoes* medicoes = nullptr);

}  // namespace quorla::banco::historico
