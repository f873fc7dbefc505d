// A window of the conversation list: at most `limite` entries, starting after a given entry, so that the page
// draws the first rows of a large account at once and reads the rest in pieces. The list order is made total
// by the id (pinned first, then last activity, newest first, then id, highest first): a piece that starts
// after an entry's position neither repeats nor skips an entry whose position did not change meanwhile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "banco/conexao.h"
#include "base/resultado.h"

namespace quorla::banco {

// A position in list order, as the page knows it from a list entry: its "isPinned", "lastActivityAt" and "id".
struct PosicaoNaLista {
  bool fixada = false;
  std::string atividade;
  std::string id;
};

// Writes into `saida` the JSON array of the list entries (as `conversas` gives them) that come after `apos`
// (from the first when none), in list order, at most `limite` of them (all when none; a limit below 1 gives
// none), and only those named by `ids` when given; with `compacta`, each entry as escrever_entrada_compacta
// writes it (banco/conversas.h).
Feito escrever_janela_da_lista(Conexao& c, std::string& saida, const std::optional<std::vector<std::string>>& ids,
                               std::optional<int64_t> limite, const std::optional<PosicaoNaLista>& apos,
                               bool compacta = false);

}  // namespace quorla::banco
