/*
 * Checks account ids and derives file names from them, refusing an invalid id before it can become
 * part of a name.
 */
#include "banco/conta.h"

#include "banco/textos.h"

namespace quorla::banco {

bool conta_valida(std::string_view usuario) {
  if (usuario.empty()) return false;
  for (unsigned char c : usuario) {
    bool ok = c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!ok) return false;
  }
  return true;
}

Resultado<std::string> arquivo_do_banco(std::string_view usuario) {
  if (!conta_valida(usuario)) return falha(textos::conta_invalida);
  return "chat-" + std::string(usuario) + ".db";
}

// Repeats until no suffix is left: "a.db.db" gives "a", and ".db" gives an empty name.
std::string sem_extensao_db(std::string_view nome) {
  while (nome.size() >= 3 && nome.substr(nome.size() - 3) == ".db") nome.remove_suffix(3);
  return std::string(nome);
}

}  // namespace quorla::banco
