// How the web view draws, chosen once at start for what the machine has.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace quorla::plataforma::gtk {

// Whether a GPU can draw for the web view: a render node under `pasta_dri` that this user may open, and no
// request for software GL (`libgl_software`, the value of LIBGL_ALWAYS_SOFTWARE, or null).
bool gpu_utilizavel(const std::filesystem::path& pasta_dri, const char* libgl_software);

// The variables (name, value) that keep GTK and WebKit in this process from opening a GL display only to find
// software GL behind it: without a usable GPU (`gpu` false) its driver, with LLVM, and a GL context cost this
// process tens of MB, and nothing here draws with GL then. The web process still opens its own EGL display,
// which WebKit requires: the EGL vendor list is emptied (egl_sem_fornecedor.h) only when the web process loads
// the program's extension (`extensao`), which gives it back there. With a GPU, none: the view composites on it.
std::vector<std::pair<const char*, const char*>> ambiente_de_desenho(bool gpu, bool extensao);

// Sets those for this machine, each unless the user set it already; `extensao` as above. Call before GTK
// starts, while this is the only thread.
void preparar_ambiente_de_desenho(bool extensao);

// Compositing through software GL costs far more memory and CPU than drawing without it (the web process
// loads the GL driver and keeps a texture per layer), so without a usable GPU the view never composites.
WebKitHardwareAccelerationPolicy politica_de_aceleracao();

// Whether the page is drawn with compositing: on a GPU (`gpu`), unless WEBKIT_DISABLE_COMPOSITING_MODE
// (`desligar`, its value or null) holds anything but "0", as WebKit reads it. Without compositing WebKit draws
// no backdrop filter, so the page gives its glass a fill of its own.
bool compoe(bool gpu, const char* desligar);

// The same for this process.
bool desenha_com_composicao();

}  // namespace quorla::plataforma::gtk
