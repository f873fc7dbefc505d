// The allocator's passes spaced in this process, and the extension's folder found in a build tree or an install.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "plataforma/linux/alocador.h"
#include "plataforma/linux/extensoes.h"

namespace fs = std::filesystem;
using namespace quorla::plataforma;

TEST(Alocador, VarreduraEspacada) {
  // The program and its web process link WebKit's JavaScript engine, whose allocator this is; this test may not.
  struct Fechar {
    void operator()(void* h) const { dlclose(h); }
  };
  std::unique_ptr<void, Fechar> motor(dlopen("libjavascriptcoregtk-4.1.so.0", RTLD_NOW | RTLD_GLOBAL));
  ASSERT_NE(motor, nullptr) << dlerror();
  ASSERT_TRUE(alocador::espacar_varredura());
  auto* periodo = static_cast<double*>(dlsym(RTLD_DEFAULT, "pas_scavenger_period_in_milliseconds"));
  ASSERT_NE(periodo, nullptr);
  EXPECT_GE(*periodo, alocador::periodo_da_varredura_ms);
}

TEST(Extensoes, PastaNaArvoreOuNaInstalacao) {
  const fs::path raiz = fs::temp_directory_path() / ("extensoes-" + std::to_string(::getpid()));
  fs::remove_all(raiz);
  auto criar = [&](const fs::path& pasta) {
    fs::create_directories(raiz / pasta);
    std::ofstream(raiz / pasta / arquivo_da_extensao_web) << "x";
  };
  const fs::path relativa = "../lib/quorla/extensoes";
  // Installed: bin/ beside lib/.
  criar("usr/lib/quorla/extensoes");
  EXPECT_EQ(pasta_das_extensoes(raiz / "usr/bin/quorla_desktop", relativa), raiz / "usr/lib/quorla/extensoes");
  // A build tree: the folder beside the executable wins.
  criar("usr/bin/extensoes");
  EXPECT_EQ(pasta_das_extensoes(raiz / "usr/bin/quorla_desktop", relativa), raiz / "usr/bin/extensoes");
  // Neither: none.
  EXPECT_EQ(pasta_das_extensoes(raiz / "opt/quorla_desktop", relativa), std::nullopt);
  fs::remove_all(raiz);
}
