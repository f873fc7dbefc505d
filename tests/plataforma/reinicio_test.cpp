// After an update replaced the executable, the restart runs the file now installed, not the old image.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "apoio/app_de_teste.h"

namespace quorla {
namespace {

namespace fs = std::filesystem;

TEST(Reinicio, RodaOArquivoInstaladoNaoAImagemAntiga) {
  testes::PastaTemporaria pasta;
  const fs::path programa = pasta.caminho() / "quorla";
  fs::copy_file(QUORLA_AUXILIAR_REINICIO, programa);
  const fs::path novo = pasta.caminho() / "quorla.novo";
  std::ofstream(novo) << "#!/bin/sh\necho novo \"$1\"\n";
  fs::permissions(novo, fs::perms(0755));

  const std::string comando = "'" + programa.string() + "' '" + novo.string() + "'";
  std::FILE* saida = ::popen(comando.c_str(), "r");
  ASSERT_NE(saida, nullptr);
  std::string texto;
  char bloco[256];
  while (size_t n = std::fread(bloco, 1, sizeof bloco, saida)) texto.append(bloco, n);
  const int status = ::pclose(saida);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(texto, "novo depois\n");
}

}  // namespace
}  // namespace quorla
