// The immediate transaction of store commands that write several rows.
#pragma once

#include <utility>

#include "banco/conexao.h"
#include "base/resultado.h"

namespace quorla::banco {

// Runs `trabalho()` (which answers a Resultado) between "BEGIN IMMEDIATE" and "COMMIT".
// - BEGIN fails: its text is the result and the work does not run.
// - The work fails: "ROLLBACK" runs (its own failure ignored) and the work's failure is the result.
// - COMMIT fails: its text is the result. The engine may leave the transaction open after a failed COMMIT
//   (a busy file, a deferred constraint); it is then rolled back here, or every later BEGIN would fail
//   until the store is reopened.
template <class F>
auto em_transacao(Conexao& conexao, F&& trabalho) -> decltype(trabalho()) {
  if (auto inicio = conexao.executar_lote("BEGIN IMMEDIATE"); !inicio) return inicio.falha();
  auto resultado = std::forward<F>(trabalho)();
  if (!resultado.ok()) {
    (void)conexao.executar_lote("ROLLBACK");
    return resultado;
  }
  if (auto fim = conexao.executar_lote("COMMIT"); !fim) {
    if (conexao.em_transacao()) (void)conexao.executar_lote("ROLLBACK");
    return fim.falha();
  }
  return resultado;
}

}  // namespace quorla::banco
