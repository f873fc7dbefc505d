// Whether the web view may composite on a GPU: a render node this user can open, and no software GL asked for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plataforma/gtk/aceleracao.h"

namespace quorla::plataforma::gtk {
namespace {

namespace fs = std::filesystem;

TEST(Aceleracao, GpuSoComNoDeDesenhoAbertoESemGlDeSoftware) {
  fs::path pasta = fs::temp_directory_path() / ("dri-" + std::to_string(::getpid()));
  fs::remove_all(pasta);
  fs::create_directories(pasta);
  EXPECT_FALSE(gpu_utilizavel(pasta / "inexistente", nullptr));
  std::ofstream(pasta / "card0") << "";
  EXPECT_FALSE(gpu_utilizavel(pasta, nullptr)) << "a display node alone does not draw for the web view";

  std::ofstream(pasta / "renderD128") << "";
  EXPECT_TRUE(gpu_utilizavel(pasta, nullptr));
  EXPECT_TRUE(gpu_utilizavel(pasta, ""));
  EXPECT_TRUE(gpu_utilizavel(pasta, "0"));
  EXPECT_FALSE(gpu_utilizavel(pasta, "1"));
  EXPECT_FALSE(gpu_utilizavel(pasta, "true"));

  // A node this user may not open (root opens anything, so only check when not root).
  if (::geteuid() != 0) {
    fs::permissions(pasta / "renderD128", fs::perms::none);
    EXPECT_FALSE(gpu_utilizavel(pasta, nullptr));
  }
  fs::remove_all(pasta);
}

TEST(Aceleracao, ComGpuOAmbienteDeDesenhoFicaComoEsta) {
  EXPECT_TRUE(ambiente_de_desenho(true, true).empty()) << "with a GPU, GTK and WebKit keep their GL";
  EXPECT_FALSE(ambiente_de_desenho(false, true).empty());
}

// The EGL vendors go only when the web process's extension brings them back there, and no render node is ever
// named (one that cannot be opened makes the web process drop the window's settings).
TEST(Aceleracao, SemGpuEglSoSaiComAExtensaoENenhumNoDeDesenhoENomeado) {
  auto nomes = [](bool extensao) {
    std::vector<std::string> n;
    for (const auto& [nome, valor] : ambiente_de_desenho(false, extensao)) n.emplace_back(nome);
    return n;
  };
  for (bool extensao : {true, false}) {
    auto n = nomes(extensao);
    EXPECT_EQ(std::count(n.begin(), n.end(), "WEBKIT_WEB_RENDER_DEVICE_FILE"), 0);
    EXPECT_EQ(std::count(n.begin(), n.end(), "__EGL_VENDOR_LIBRARY_FILENAMES"), extensao ? 1 : 0) << "extensao " << extensao;
  }
}

TEST(Aceleracao, ComposicaoSoNaGpuESemPedidoParaDesligar) {
  struct Caso {
    bool gpu;
    const char* desligar;
    bool compoe;
  };
  for (const Caso& c : {Caso{true, nullptr, true}, Caso{true, "0", true}, Caso{true, "1", false}, Caso{true, "", false},
                        Caso{false, nullptr, false}, Caso{false, "0", false}}) {
    EXPECT_EQ(compoe(c.gpu, c.desligar), c.compoe) << "gpu " << c.gpu << ", desligar " << (c.desligar ? c.desligar : "(nada)");
  }
}

}  // namespace
}  // namespace quorla::plataforma::gtk
