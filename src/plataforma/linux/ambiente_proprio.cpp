/*
 * Records which environment variables this process set itself, so that they can be left out of
 * what other programs receive. definir() fills one shared list, and both the filtered environment
 * and the launch context are built from it.
 */
#include "plataforma/linux/ambiente_proprio.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace quorla::plataforma::ambiente_proprio {
namespace {

std::vector<std::string>& definidos() {
  static std::vector<std::string> lista;
  return lista;
}

bool e_proprio(std::string_view entrada) {
  const auto igual = entrada.find('=');
  // Whole names are compared: "ABC=1" gives "ABC", which a recorded "AB" does not match.
  const std::string_view nome = entrada.substr(0, igual);
  return std::ranges::find(definidos(), nome) != definidos().end();
}

}  // namespace

bool definir(const char* nome, const char* valor) {
  if (std::getenv(nome) != nullptr) return false;
  if (::setenv(nome, valor, 0) != 0) return false;
  // Recorded only after setenv succeeds, so a variable inherited from outside is still passed on.
  definidos().emplace_back(nome);
  return true;
}

const std::vector<std::string>& nomes() { return definidos(); }

std::vector<std::string> para_outro_programa() {
  std::vector<std::string> resto;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (!e_proprio(*e)) resto.emplace_back(*e);
  }
  return resto;
}

posse::Objeto<GAppLaunchContext> contexto_de_lancamento() {
  posse::Objeto<GAppLaunchContext> contexto(g_app_launch_context_new());
  for (const auto& nome : definidos()) g_app_launch_context_unsetenv(contexto.get(), nome.c_str());
  return contexto;
}

}  // namespace quorla::plataforma::ambiente_proprio
