// Loaded by WebKit into the window's web process, where the page runs: that process's allocator passes are
// spaced as the program's own are (see alocador.h), it gets back the EGL vendors the window's process went
// without (see egl_sem_fornecedor.h), and the process is closed to others as the program is (the page holds the
// service's tokens). It touches nothing else of the page.
#include <webkit2/webkit-web-extension.h>

#include <cstdlib>
#include <string_view>

#include "plataforma/linux/alocador.h"
#include "plataforma/linux/egl_sem_fornecedor.h"
#include "plataforma/linux/processo_reservado.h"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  using namespace quorla::plataforma;
  // Before the page draws, which is when this process first asks EGL for a display.
  if (const char* v = std::getenv(variavel_fornecedores_egl); v != nullptr && std::string_view(v) == egl_sem_fornecedor)
    ::unsetenv(variavel_fornecedores_egl);
  alocador::espacar_varredura();
  processo_reservado::fechar_a_outros();
}
