/*
 * Turns launch at login on and off by writing or deleting one key file, and reads the state back
 * from that same file. arquivo() works out the path anew for ligado() and definir(), so both
 * follow the current environment. The command line written comes from linha_exec(), fed with the
 * path given at construction.
 */
#include "plataforma/linux/inicio_automatico.h"

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace quorla::plataforma {
namespace {
constexpr const char* grupo = G_KEY_FILE_DESKTOP_GROUP;
}

std::filesystem::path InicioAutomatico::arquivo() const {
  std::filesystem::path config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");
    config = std::filesystem::path(home && *home ? home : g_get_home_dir()) / ".config";
  }
  return config / "autostart" / (id_ + ".desktop");
}

Resultado<bool> InicioAutomatico::ligado() const {
  g_autoptr(GKeyFile) entrada = g_key_file_new();
  g_autoptr(GError) erro = nullptr;
  if (!g_key_file_load_from_file(entrada, arquivo().c_str(), G_KEY_FILE_NONE, &erro)) {
    // Only a missing file means off; an unreadable or malformed one is reported as a failure.
    if (g_error_matches(erro, G_FILE_ERROR, G_FILE_ERROR_NOENT)) return false;
    return falha(erro->message);
  }
  g_autoptr(GError) sem_chave = nullptr;
  // Without a Hidden key GLib returns FALSE and sets sem_chave, which is ignored on purpose: such
  // an entry counts as on.
  const bool escondida = g_key_file_get_boolean(entrada, grupo, G_KEY_FILE_DESKTOP_KEY_HIDDEN, &sem_chave);
  return !escondida;
}

Feito InicioAutomatico::definir(bool ligar) const {
  const auto caminho = arquivo();
  if (!ligar) {
    if (std::remove(caminho.c_str()) != 0 && errno != ENOENT) return falha(std::generic_category().message(errno));
    return feito();
  }
  if (g_mkdir_with_parents(caminho.parent_path().c_str(), 0700) != 0) {
    return falha(std::generic_category().message(errno));
  }
  // Starts empty instead of loading the old file, so a Hidden=true left there disappears and
  // ligado() answers true afterwards.
  g_autoptr(GKeyFile) entrada = g_key_file_new();
  g_key_file_set_string(entrada, grupo, G_KEY_FILE_DESKTOP_KEY_TYPE, G_KEY_FILE_DESKTOP_TYPE_APPLICATION);
  g_key_file_set_string(entrada, grupo, G_KEY_FILE_DESKTOP_KEY_NAME, std::string(nome_do_app).c_str());
  g_key_file_set_string(entrada, grupo, G_KEY_FILE_DESKTOP_KEY_EXEC,
                        linha_exec(executavel_, argumento_de_inicio_automatico).c_str());
  g_key_file_set_boolean(entrada, grupo, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
  g_key_file_set_boolean(entrada, grupo, "X-GNOME-Autostart-enabled", TRUE);
  g_autoptr(GError) erro = nullptr;
  // Written to a temporary file and renamed: a reader never sees half an entry.
  if (!g_key_file_save_to_file(entrada, caminho.c_str(), &erro)) return falha(erro->message);
  return feito();
}

Resultado<std::filesystem::path> executavel_atual() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return falha(ec.message());
  return p;
}

// Only the program is quoted: /opt/a$b 5% becomes "/opt/a\$b 5%%". The argument goes in as it is,
// so it must hold no spaces, quotes or percent signs.
std::string linha_exec(const std::filesystem::path& programa, std::string_view argumento) {
  // Inside double quotes, `"`, "`", "$" and "\" take a backslash; "%" is doubled everywhere (field codes).
  // GKeyFile then escapes the backslashes once more as the string type requires.
  auto citar = [](std::string_view s) {
    std::string r = "\"";
    for (char c : s) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') r += '\\';
      if (c == '%') r += '%';
      r += c;
    }
    return r + "\"";
  };
  return citar(programa.string()) + " " + std::string(argumento);
}

}  // namespace quorla::plataforma
