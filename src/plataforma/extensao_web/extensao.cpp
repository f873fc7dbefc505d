// Loaded by WebKit into the window's web process, where the page runs: that process's allocator passes are
// spaced as the program's own are (see alocador.h), and the process is closed to others as the program is (the
// page holds the service's tokens). It touches nothing else of the page.
#include <webkit2/webkit-web-extension.h>

#include "plataforma/linux/alocador.h"
#include "plataforma/linux/processo_reservado.h"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  quorla::plataforma::alocador::espacar_varredura();
  quorla::plataforma::processo_reservado::fechar_a_outros();
}
