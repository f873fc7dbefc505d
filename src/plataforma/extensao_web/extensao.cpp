// Loaded by WebKit into the window's web process, where the page runs: that process's allocator passes are
// spaced as the program's own are (see alocador.h). It touches nothing else of the page.
#include <webkit2/webkit-web-extension.h>

#include "plataforma/linux/alocador.h"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  quorla::plataforma::alocador::espacar_varredura();
}
