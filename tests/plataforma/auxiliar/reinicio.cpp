// Plays a program that updates itself: takes its path at start, installs the file named by argv[1] over
// itself by a rename, sets a variable for itself (QUORLA_TESTE_REINICIO), then restarts with the argument
// "depois". Run as itself after the restart, it says so.
#include <cstdio>
#include <filesystem>
#include <string>

#include "plataforma/linux/ambiente_proprio.h"
#include "plataforma/linux/reinicio.h"

int main(int argc, char** argv) {
  const auto& instalado = quorla::plataforma::executavel_instalado();
  if (argc > 1 && std::string(argv[1]) == "depois") {
    std::puts("antigo depois");
    return 0;
  }
  if (argc < 2) return 2;
  std::filesystem::rename(argv[1], instalado);
  quorla::plataforma::ambiente_proprio::definir("QUORLA_TESTE_REINICIO", "sim");
  auto r = quorla::plataforma::reiniciar_processo({argv[0], "depois"});
  std::fprintf(stderr, "%s\n", r.erro().c_str());
  return 1;
}
