#include "plataforma/linux/reinicio.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace quorla::plataforma {

const std::filesystem::path& executavel_instalado() {
  static const std::filesystem::path caminho = [] {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("/proc/self/exe") : p;
  }();
  return caminho;
}

Feito reiniciar_processo(const std::vector<std::string>& argumentos) {
  std::vector<std::string> copia = argumentos;
  std::vector<char*> argv;
  for (auto& a : copia) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Every descriptor of ours closes on exec, so the new image starts as the first instance.
  execv(executavel_instalado().c_str(), argv.data());
  return falha(std::strerror(errno));
}

}  // namespace quorla::plataforma
