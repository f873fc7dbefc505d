// Whether the web view may composite on a GPU: a render node this user can open, and no software GL asked for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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
  EXPECT_TRUE(ambiente_de_desenho(true).empty()) << "with a GPU, GTK and WebKit keep their GL";
  EXPECT_FALSE(ambiente_de_desenho(false).empty());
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
