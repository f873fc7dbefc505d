/*
 * Waits up to `prazo` for running commands, then empties three members of `estado`, each through
 * its `travar()`.
 */
#include "programa/encerramento.h"

#include "banco/conexao.h"

namespace quorla {

bool encerrar_trabalho(Estado& estado, Expediente& expediente, std::chrono::milliseconds prazo) {
  if (!expediente.encerrar(prazo)) return false;
  estado.banco.travar()->reset();
  estado.leitura.travar()->reset();
  estado.conta.travar()->reset();
  return true;
}

}  // namespace quorla
