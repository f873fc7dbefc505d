// The convention of every store command but banco_abrir and banco_apagar: hold Estado::banco for the whole
// run, and fail with "Banco local ainda não foi aberto" when no store is open.
#pragma once

#include <utility>

#include "banco/conexao.h"
#include "banco/textos.h"
#include "banco/transacao.h"
#include "base/estado.h"
#include "base/resposta.h"

namespace quorla::banco {

// Runs corpo(Conexao&) -> Saida under the lock.
template <class F>
Saida com_banco(Estado& estado, F&& corpo) {
  auto guarda = estado.banco.travar();
  if (!*guarda) return falha(textos::banco_fechado);
  return std::forward<F>(corpo)(**guarda);
}

// The same, with the work inside one immediate transaction (see em_transacao).
template <class F>
Saida com_banco_em_transacao(Estado& estado, F&& corpo) {
  return com_banco(estado, [&](Conexao& c) -> Saida {
    return em_transacao(c, [&]() -> Saida { return std::forward<F>(corpo)(c); });
  });
}

// The same for a read of the list, on the reading connection (Estado::leitura) instead.
template <class F>
Saida com_leitura(Estado& estado, F&& corpo) {
  auto guarda = estado.leitura.travar();
  if (!*guarda) return falha(textos::banco_fechado);
  return std::forward<F>(corpo)(**guarda);
}

}  // namespace quorla::banco
