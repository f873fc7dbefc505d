// The vault commands: named secrets in the system's credential store, reached through the shell. Nothing is
// cached and nothing is interpreted; a missing entry is never an error.
#include "programa/comandos_app.h"

namespace quorla::comandos {

Saida cofre_ler(Aplicativo& app, const std::string& nome) {
  auto segredo = app.cofre_ler(nome);
  if (!segredo) return segredo.falha();
  if (!segredo->has_value()) return Resposta::nulo();
  return Resposta(Json(**segredo));
}

Saida cofre_gravar(Aplicativo& app, const std::string& nome, const std::string& valor) {
  auto r = app.cofre_gravar(nome, valor);
  if (!r) return r.falha();
  return Resposta::nulo();
}

Saida cofre_apagar(Aplicativo& app, const std::string& nome) {
  auto r = app.cofre_apagar(nome);
  if (!r) return r.falha();
  return Resposta::nulo();
}

}  // namespace quorla::comandos
