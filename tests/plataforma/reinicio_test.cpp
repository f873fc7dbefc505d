// After an update replaced the executable, the restart runs the file now installed, not the old image, in the
// environment the program started with.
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

// Installs `roteiro` over a copy of the auxiliary program and runs it; answers what the restarted file printed.
std::string reiniciar_para(const std::string& roteiro, const std::string& antes_do_comando = "") {
  testes::PastaTemporaria pasta;
  const fs::path programa = pasta.caminho() / "quorla";
  fs::copy_file(QUORLA_AUXILIAR_REINICIO, programa);
  const fs::path novo = pasta.caminho() / "quorla.novo";
  std::ofstream(novo) << roteiro;
  fs::permissions(novo, fs::perms(0755));

  const std::string comando = antes_do_comando + "'" + programa.string() + "' '" + novo.string() + "'";
  std::FILE* saida = ::popen(comando.c_str(), "r");
  EXPECT_NE(saida, nullptr);
  if (saida == nullptr) return {};
  std::string texto;
  char bloco[256];
  while (size_t n = std::fread(bloco, 1, sizeof bloco, saida)) texto.append(bloco, n);
  const int status = ::pclose(saida);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return texto;
}

TEST(Reinicio, RodaOArquivoInstaladoNaoAImagemAntiga) {
  EXPECT_EQ(reiniciar_para("#!/bin/sh\necho novo \"$1\"\n"), "novo depois\n");
}

TEST(Reinicio, ANovaImagemNaoHerdaAsVariaveisQueOProgramaDefiniuParaSi) {
  EXPECT_EQ(reiniciar_para("#!/bin/sh\necho \"${QUORLA_TESTE_REINICIO-ausente} $QUORLA_TESTE_REINICIO_USUARIO\"\n",
                           "QUORLA_TESTE_REINICIO_USUARIO=dele "),
            "ausente dele\n");
}

}  // namespace
}  // namespace quorla
