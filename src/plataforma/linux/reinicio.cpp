#include "plataforma/linux/reinicio.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "plataforma/linux/ambiente_proprio.h"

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
  // Without the variables set here for this image: the new one decides them again, as at a first start.
  std::vector<std::string> ambiente = ambiente_proprio::para_outro_programa();
  std::vector<char*> envp;
  for (auto& v : ambiente) envp.push_back(v.data());
  envp.push_back(nullptr);
  // Every descriptor of ours closes on exec, so the new image starts as the first instance.
  execve(executavel_instalado().c_str(), argv.data(), envp.data());
  return falha(std::strerror(errno));
}

}  // namespace quorla::plataforma
