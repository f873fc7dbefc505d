// How the web view draws, chosen once at start for what the machine has.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

namespace quorla::plataforma::gtk {

// Whether a GPU can draw for the web view: a render node under `pasta_dri` that this user may open, and no
// request for software GL (`libgl_software`, the value of LIBGL_ALWAYS_SOFTWARE, or null).
bool gpu_utilizavel(const std::filesystem::path& pasta_dri, const char* libgl_software);

// Compositing through software GL costs far more memory and CPU than drawing without it (the web process
// loads the GL driver and keeps a texture per layer), so without a usable GPU the view never composites.
WebKitHardwareAccelerationPolicy politica_de_aceleracao();

}  // namespace quorla::plataforma::gtk
