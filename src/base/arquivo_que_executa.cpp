#include "base/arquivo_que_executa.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <array>
#include <cctype>
#include <string>

#include "base/arquivo_inteiro.h"

namespace quorla {
namespace {

// Launchers, executables, scripts that a desktop runs when opened, and installer packages of the systems a
// sender could aim at.
constexpr std::string_view extensoes[] = {
    "desktop", "directory", "appimage", "run", "bin", "elf", "out", "so", "ko",
    "sh", "bash", "zsh", "ksh", "csh", "tcsh", "fish", "command", "tool",
    "py", "pyc", "pyo", "pyw", "pyz", "pl", "pm", "rb", "php", "lua", "tcl", "js", "mjs", "jse", "jar", "jnlp",
    "exe", "com", "scr", "pif", "bat", "cmd", "msi", "msix", "msp", "ps1", "vbs", "vbe", "wsf", "wsh", "hta",
    "cpl", "lnk", "reg",
    "deb", "rpm", "apk", "flatpak", "flatpakref", "flatpakrepo", "snap", "pkg", "mpkg", "dmg", "app",
};

std::string minusculas(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool conteudo_que_executa(const std::filesystem::path& caminho) {
  Descritor fd(::open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return false;
  std::array<char, 64> b{};
  ssize_t n = ::read(fd.get(), b.data(), b.size());
  if (n <= 0) return false;
  std::string_view inicio(b.data(), static_cast<size_t>(n));
  if (inicio.starts_with("#!") || inicio.starts_with("\x7f" "ELF") || inicio.starts_with("MZ")) return true;
  // A desktop entry may open with comments or blank lines before its group.
  return inicio.find("[Desktop Entry]") != std::string_view::npos;
}

}  // namespace

bool nome_que_executa(std::string_view nome) {
  auto ponto = nome.rfind('.');
  if (ponto == std::string_view::npos) return false;
  std::string ext = minusculas(nome.substr(ponto + 1));
  return std::find(std::begin(extensoes), std::end(extensoes), ext) != std::end(extensoes);
}

bool arquivo_que_executa(const std::filesystem::path& caminho) {
  if (nome_que_executa(caminho.filename().native())) return true;
  struct stat st {};
  if (::stat(caminho.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return true;  // nothing but a plain file is handed to an application
  if (st.st_mode & 0111) return true;
  return conteudo_que_executa(caminho);
}

}  // namespace quorla
