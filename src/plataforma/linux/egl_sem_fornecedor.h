// Drawing without a GPU: the window's own process opens no EGL display, its web process still does.
//
// Without a GPU the window's process draws nothing with GL, yet GTK and WebKit there would open an EGL display
// (loading Mesa's software driver, with LLVM: tens of MB) only to learn the render node to hand the web process.
// Pointing libglvnd at a vendor list that does not exist leaves that process without any EGL vendor: no display
// opens and WebKit hands the web process no render node, so the web process keeps every setting the window
// passes it (appearance, reduced motion, text scale; a render node that cannot be opened loses them). The web
// process cannot draw without an EGL display: the program's extension, which WebKit loads there before the page
// is drawn, removes the variable when it holds exactly this value (a value the user set is left alone).
#pragma once

namespace quorla::plataforma {

inline constexpr const char* variavel_fornecedores_egl = "__EGL_VENDOR_LIBRARY_FILENAMES";
inline constexpr const char* egl_sem_fornecedor = "/nonexistent/quorla/sem-fornecedor-egl.json";

}  // namespace quorla::plataforma
