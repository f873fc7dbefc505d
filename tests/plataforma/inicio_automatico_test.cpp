// Launch at login as an XDG autostart entry in a temporary configuration folder.
#include <gtest/gtest.h>

#include <glib.h>

#include <cstdlib>
#include <fstream>

#include "apoio/app_de_teste.h"
#include "plataforma/linux/inicio_automatico.h"

namespace quorla::plataforma {
namespace {

// The fixture points XDG_CONFIG_HOME at a temporary folder for each test and puts the old value
// back afterwards. `inicio` is built before SetUp runs, so the tests rely on arquivo() looking the
// variable up on each call instead of keeping the path from construction.
class InicioAutomaticoTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* antes = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    if (antes) anterior_ = antes;
    setenv("XDG_CONFIG_HOME", pasta.caminho().c_str(), 1);
  }
  void TearDown() override {
    // An unset variable and an empty one are different states; the optional keeps them apart, so a
    // variable that was absent is removed again.
    if (anterior_) setenv("XDG_CONFIG_HOME", anterior_->c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }
  // A missing file reads as an empty string, so the searches on it fail instead of throwing.
  std::string conteudo() {
    std::ifstream f(inicio.arquivo());
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  testes::PastaTemporaria pasta;
  InicioAutomatico inicio{"/opt/Quorla/quorla_desktop"};
  std::optional<std::string> anterior_;
};

TEST_F(InicioAutomaticoTeste, LigarDesligarEDesligarDeNovo) {
  EXPECT_EQ(inicio.arquivo(), pasta.caminho() / "autostart" / "app.quorla.desktop.desktop");
  // With no entry written yet, the state is a plain "off", not an error.
  EXPECT_FALSE(*inicio.ligado());
  ASSERT_TRUE(inicio.definir(true).ok());
  EXPECT_TRUE(*inicio.ligado());
  ASSERT_TRUE(inicio.definir(true).ok());
  EXPECT_TRUE(*inicio.ligado());
  // The second pass finds no entry left to remove and must still succeed.
  for (int i = 0; i < 2; ++i) {
    auto r = inicio.definir(false);
    ASSERT_TRUE(r.ok()) << r.erro();
    EXPECT_FALSE(*inicio.ligado());
  }
  EXPECT_FALSE(std::filesystem::exists(inicio.arquivo()));
}

TEST_F(InicioAutomaticoTeste, EntradaRodaOExecutavelComOArgumento) {
  ASSERT_TRUE(inicio.definir(true).ok());
  const std::string texto = conteudo();
  EXPECT_NE(texto.find("[Desktop Entry]\n"), std::string::npos) << texto;
  EXPECT_NE(texto.find("Type=Application\n"), std::string::npos) << texto;
  EXPECT_NE(texto.find("Exec=\"/opt/Quorla/quorla_desktop\" --com-o-sistema\n"), std::string::npos) << texto;

  // A path with characters that desktop entries reserve still names the same program, as the desktop reads it.
  InicioAutomatico estranho("/opt/a b/$x\"y`z\\w%1/quorla");
  ASSERT_TRUE(estranho.definir(true).ok());
  g_autoptr(GKeyFile) kf = g_key_file_new();
  ASSERT_TRUE(g_key_file_load_from_file(kf, estranho.arquivo().c_str(), G_KEY_FILE_NONE, nullptr));
  // Reading through GKeyFile undoes the key file's own escaping, the outermost layer; the field
  // codes and quotes are still in the string.
  g_autofree gchar* exec = g_key_file_get_string(kf, "Desktop Entry", "Exec", nullptr);
  ASSERT_NE(exec, nullptr);
  // Field codes first ("%%" is a literal "%"), then the shell-like quoting of the Exec rules.
  std::string sem_codigos;
  // Appends one percent sign and skips its twin: "%%1" becomes "%1".
  for (const char* c = exec; *c; ++c) {
    sem_codigos += *c;
    if (*c == '%' && c[1] == '%') ++c;
  }
  gint argc = 0;
  g_auto(GStrv) argv = nullptr;
  ASSERT_TRUE(g_shell_parse_argv(sem_codigos.c_str(), &argc, &argv, nullptr));
  // The space in "/opt/a b" has to stay inside the quotes, or there would be three arguments.
  ASSERT_EQ(argc, 2);
  EXPECT_STREQ(argv[0], "/opt/a b/$x\"y`z\\w%1/quorla");
  EXPECT_STREQ(argv[1], "--com-o-sistema");
}

TEST_F(InicioAutomaticoTeste, EntradaEscondidaContaComoDesligada) {
  std::filesystem::create_directories(inicio.arquivo().parent_path());
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // ligado() reads it.
  std::ofstream(inicio.arquivo()) << "[Desktop Entry]\nType=Application\nName=Quorla\nExec=quorla\nHidden=true\n";
  EXPECT_FALSE(*inicio.ligado());
  std::ofstream(inicio.arquivo()) << "[Desktop Entry]\nType=Application\nName=Quorla\nExec=quorla\nHidden=false\n";
  EXPECT_TRUE(*inicio.ligado());
  std::ofstream(inicio.arquivo()) << "[Desktop Entry]\nType=Application\nName=Quorla\nExec=quorla\nHidden=true\n";
  // Switching on over a hidden entry has to undo the hiding, not just notice that a file exists.
  ASSERT_TRUE(inicio.definir(true).ok());
  EXPECT_TRUE(*inicio.ligado());
}

TEST_F(InicioAutomaticoTeste, FalhasComOTextoDoSistema) {
  std::filesystem::create_directories(inicio.arquivo().parent_path());
  // Text without a group header does not parse as a key file, which must surface as an error
  // instead of passing for "off".
  std::ofstream(inicio.arquivo()) << "isto não é uma entrada";
  auto ligado = inicio.ligado();
  ASSERT_FALSE(ligado.ok());
  EXPECT_FALSE(ligado.erro().empty());

  std::filesystem::remove_all(pasta.caminho() / "autostart");
  // A regular file where the folder should be makes the path unusable for both writing and
  // removing. Switching off therefore fails here, unlike the case where the entry is simply
  // absent.
  std::ofstream(pasta.caminho() / "autostart") << "um arquivo no lugar da pasta";
  auto r = inicio.definir(true);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), "Not a directory");
  auto desligar = inicio.definir(false);
  ASSERT_FALSE(desligar.ok());
  EXPECT_EQ(desligar.erro(), "Not a directory");
}

TEST_F(InicioAutomaticoTeste, SemXdgConfigHomeAbsolutoUsaHome) {
  // The XDG rules ignore a relative path, so the default under HOME applies. TearDown still
  // restores the earlier value.
  setenv("XDG_CONFIG_HOME", "relativo", 1);
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(inicio.arquivo(), std::filesystem::path(home) / ".config" / "autostart" / "app.quorla.desktop.desktop");
}

TEST(ExecutavelAtual, EOProprioPrograma) {
  auto p = executavel_atual();
  ASSERT_TRUE(p.ok());
  EXPECT_TRUE(p->is_absolute());
  EXPECT_EQ(p->filename(), "testes_plataforma");
}

}  // namespace
}  // namespace quorla::plataforma
