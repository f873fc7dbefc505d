#include "plataforma/gtk/aceleracao.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "plataforma/linux/ambiente_proprio.h"
#include "plataforma/linux/egl_sem_fornecedor.h"

namespace quorla::plataforma::gtk {
namespace {

// Decided once, so that the environment and the view's policy agree.
bool gpu_deste_processo() {
  static const bool gpu = gpu_utilizavel("/dev/dri", std::getenv("LIBGL_ALWAYS_SOFTWARE"));
  return gpu;
}

}  // namespace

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

std::vector<std::pair<const char*, const char*>> ambiente_de_desenho(bool gpu, bool extensao) {
  if (gpu) return {};
  std::vector<std::pair<const char*, const char*>> variaveis = {
      // GTK on X11 asks GLX for its visuals when no GTK program before it on the display has.
      {"GDK_GL", "disable"},
      // Probing the DMA-BUF renderer opens an EGL display; without a GPU the view draws without it.
      {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
  };
  // WebKit would still open an EGL display here to find the render node it hands each web process. Naming
  // the node instead (WEBKIT_WEB_RENDER_DEVICE_FILE) is no way out: a node the web process cannot open makes
  // it drop the window's settings, and the page then ignores the system's dark appearance, reduced motion and
  // text scale.
  if (extensao) variaveis.emplace_back(variavel_fornecedores_egl, egl_sem_fornecedor);
  return variaveis;
}

void preparar_ambiente_de_desenho(bool extensao) {
  for (const auto& [nome, valor] : ambiente_de_desenho(gpu_deste_processo(), extensao))
    ambiente_proprio::definir(nome, valor);
}

WebKitHardwareAccelerationPolicy politica_de_aceleracao() {
  return gpu_deste_processo() ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

bool compoe(bool gpu, const char* desligar) {
  return gpu && (desligar == nullptr || std::string_view(desligar) == "0");
}

bool desenha_com_composicao() { return compoe(gpu_deste_processo(), std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE")); }

}  // namespace quorla::plataforma::gtk
