#include "plataforma/gtk/aceleracao.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace quorla::plataforma::gtk {

bool gpu_utilizavel(const std::filesystem::path& pasta_dri, const char* libgl_software) {
  if (libgl_software != nullptr && *libgl_software != '\0' && std::string_view(libgl_software) != "0") return false;
  std::error_code erro;
  for (const auto& entrada : std::filesystem::directory_iterator(pasta_dri, erro)) {
    if (entrada.path().filename().string().rfind("renderD", 0) != 0) continue;
    int fd = ::open(entrada.path().c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
  }
  return false;
}

WebKitHardwareAccelerationPolicy politica_de_aceleracao() {
  return gpu_utilizavel("/dev/dri", std::getenv("LIBGL_ALWAYS_SOFTWARE")) ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                                          : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

}  // namespace quorla::plataforma::gtk
