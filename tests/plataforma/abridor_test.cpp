// The Linux opener on a private session: ShowItems to a file manager played by the test, the fallback that
// opens the folder with its default application, opening a file, and the download folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "laco_glib.h"
#include "plataforma/linux/abridor.h"
#include "plataforma/linux/ambiente_proprio.h"

namespace quorla::plataforma {
namespace {

namespace fs = std::filesystem;
using testes::esperar_ate;

std::string ler(const fs::path& p) {
  std::ifstream f(p);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

fs::path xdg(const char* variavel) { return fs::path(g_getenv(variavel)); }

// A file manager on the bus that records the URIs of each ShowItems call.
class GerenciadorDeTeste {
 public:
  GerenciadorDeTeste() {
    conexao_ = testes::nova_conexao_de_sessao();
    info_ = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
        "<arg type='as' direction='in'/><arg type='s' direction='in'/></method></interface></node>",
        nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* args,
           GDBusMethodInvocation* inv, gpointer eu) {
          const gchar** uris = nullptr;
          const gchar* inicio = nullptr;
          g_variant_get(args, "(^a&s&s)", &uris, &inicio);
          for (auto u = uris; u && *u; ++u) static_cast<GerenciadorDeTeste*>(eu)->mostrados.emplace_back(*u);
          g_free(uris);
          g_dbus_method_invocation_return_value(inv, nullptr);
        },
        nullptr, nullptr, {}};
    registro_ = g_dbus_connection_register_object(conexao_, "/org/freedesktop/FileManager1", info_->interfaces[0],
                                                  &vtable, this, nullptr, nullptr);
    dono_ = g_bus_own_name_on_connection(
        conexao_, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer eu) { static_cast<GerenciadorDeTeste*>(eu)->adquirido = true; },
        nullptr, this, nullptr);
  }
  ~GerenciadorDeTeste() {
    g_bus_unown_name(dono_);
    g_dbus_connection_unregister_object(conexao_, registro_);
    g_dbus_node_info_unref(info_);
    g_dbus_connection_close_sync(conexao_, nullptr, nullptr);
    g_object_unref(conexao_);
  }
  std::vector<std::string> mostrados;
  bool adquirido = false;

 private:
  GDBusConnection* conexao_;
  GDBusNodeInfo* info_;
  unsigned registro_ = 0, dono_ = 0;
};

// Runs `f` on another thread while this one serves the bus, and answers its result.
template <class F>
auto fora_do_laco(F f) {
  auto futuro = std::async(std::launch::async, f);
  EXPECT_TRUE(esperar_ate([&] { return futuro.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                          std::chrono::seconds(20)));
  return futuro.get();
}

class Abridor : public ::testing::Test {
 protected:
  // A default application for folders and plain text that records what it was asked to open.
  static void SetUpTestSuite() {
    const fs::path apps = xdg("XDG_DATA_HOME") / "applications";
    fs::create_directories(apps);
    registro() = xdg("XDG_DATA_HOME") / "aberturas.txt";
    const fs::path roteiro = xdg("XDG_DATA_HOME") / "registrar.sh";
    // Besides what it opens, it notes two variables it inherited: one the program set for itself, one the user's.
    std::ofstream(roteiro) << "#!/bin/sh\nprintf '%s %s\\n' \"${QUORLA_TESTE_ABRIDOR-ausente}\" "
                              "\"${QUORLA_TESTE_ABRIDOR_USUARIO-ausente}\" >> '"
                           << registro().string() << ".ambiente'\n"
                           << "printf '%s\\n' \"$1\" >> '" << registro().string() << "'\n";
    fs::permissions(roteiro, fs::perms::owner_all);
    std::ofstream(apps / "quorla-registro.desktop")
        << "[Desktop Entry]\nType=Application\nName=Registro\nExec=" << roteiro.string()
        << " %u\nMimeType=inode/directory;text/plain;\n";
    fs::create_directories(xdg("XDG_CONFIG_HOME"));
    std::ofstream(xdg("XDG_CONFIG_HOME") / "mimeapps.list")
        << "[Default Applications]\ninode/directory=quorla-registro.desktop\ntext/plain=quorla-registro.desktop\n";
  }
  static fs::path& registro() {
    static fs::path r;
    return r;
  }
  std::vector<std::string> aberturas() {
    std::vector<std::string> r;
    std::ifstream f(registro());
    for (std::string l; std::getline(f, l);) r.push_back(l);
    return r;
  }
  void SetUp() override {
    fs::remove(registro());
    pasta = xdg("XDG_DATA_HOME") / "itens com espaço";
    fs::create_directories(pasta);
    item = pasta / "nota.txt";
    std::ofstream(item) << "texto";
  }
  fs::path pasta, item;
  std::string uri(const fs::path& p) {
    g_autofree gchar* u = g_filename_to_uri(p.c_str(), nullptr, nullptr);
    return u;
  }
};

TEST_F(Abridor, RevelaPeloGerenciadorDeArquivos) {
  GerenciadorDeTeste gerenciador;
  ASSERT_TRUE(esperar_ate([&] { return gerenciador.adquirido; }));
  auto r = fora_do_laco([&] { return revelar_no_gerenciador(item); });
  ASSERT_TRUE(r.ok()) << r.erro();
  EXPECT_EQ(gerenciador.mostrados, std::vector<std::string>{uri(item)});
  EXPECT_TRUE(aberturas().empty());
}

TEST_F(Abridor, SemGerenciadorAbreAPasta) {
  auto r = fora_do_laco([&] { return revelar_no_gerenciador(item); });
  ASSERT_TRUE(r.ok()) << r.erro();
  ASSERT_TRUE(esperar_ate([&] { return !aberturas().empty(); }));
  EXPECT_EQ(aberturas(), std::vector<std::string>{pasta.string()});
}

TEST_F(Abridor, AbreArquivoComOAplicativoPadrao) {
  auto r = abrir_arquivo_no_sistema(item);
  ASSERT_TRUE(r.ok()) << r.erro();
  ASSERT_TRUE(esperar_ate([&] { return !aberturas().empty(); }));
  EXPECT_EQ(aberturas(), std::vector<std::string>{item.string()});

  const fs::path sem_tipo = pasta / "dados.quorla-sem-aplicativo";
  std::ofstream(sem_tipo) << std::string(64, '\x01');
  r = abrir_arquivo_no_sistema(sem_tipo);
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.erro().empty());
  EXPECT_FALSE(abrir_arquivo_no_sistema("relativo.txt").ok());
}

TEST_F(Abridor, OAplicativoAbertoNaoHerdaAsVariaveisQueOProgramaDefiniuParaSi) {
  ::setenv("QUORLA_TESTE_ABRIDOR_USUARIO", "dele", 1);
  ASSERT_TRUE(ambiente_proprio::definir("QUORLA_TESTE_ABRIDOR", "sim"));
  const fs::path ambiente = registro().string() + ".ambiente";
  fs::remove(ambiente);
  auto r = abrir_arquivo_no_sistema(item);
  ASSERT_TRUE(r.ok()) << r.erro();
  ASSERT_TRUE(esperar_ate([&] { return !aberturas().empty(); }));
  EXPECT_EQ(ler(ambiente), "ausente dele\n");
}

TEST(AbridorDeEmail, TiraOsAnexosDoMailto) {
  struct {
    std::string entrada, saida;
  } casos[] = {
      {"mailto:a@b.c?attach=/home/u/.ssh/id_rsa", "mailto:a@b.c"},
      {"mailto:a@b.c?subject=Oi&attach=file:///etc/passwd&body=x", "mailto:a@b.c?subject=Oi&body=x"},
      {"MAILTO:a@b.c?ATTACHMENT=%2Fetc%2Fshadow&cc=d@e.f", "MAILTO:a@b.c?cc=d@e.f"},
      {"mailto:a@b.c?%61ttach=/x&%41TTACHMENT=/y", "mailto:a@b.c"},
      {"mailto:a@b.c?attach", "mailto:a@b.c"},
      {"mailto:a@b.c?subject=attach=/x", "mailto:a@b.c?subject=attach=/x"},  // a value, not a parameter
      {"mailto:a@b.c?subject=Oi", "mailto:a@b.c?subject=Oi"},
      {"mailto:a@b.c", "mailto:a@b.c"},
      {"https://x.example/?attach=/etc/passwd", "https://x.example/?attach=/etc/passwd"},
  };
  for (const auto& c : casos) EXPECT_EQ(sem_anexos_de_email(c.entrada), c.saida) << c.entrada;
}

TEST_F(Abridor, PastaDeDownloads) {
  const fs::path home = g_get_home_dir();
  const fs::path dirs = xdg("XDG_CONFIG_HOME") / "user-dirs.dirs";
  // GLib keeps its first reading when the file disappears later, so the fallback is checked first.
  ASSERT_FALSE(fs::exists(dirs));
  EXPECT_EQ(pasta_de_downloads_do_usuario(), home / "Downloads");
  std::ofstream(dirs) << "XDG_DOWNLOAD_DIR=\"$HOME/Baixados de teste\"\n";
  g_reload_user_special_dirs_cache();
  EXPECT_EQ(pasta_de_downloads_do_usuario(), home / "Baixados de teste");
}

}  // namespace
}  // namespace quorla::plataforma
