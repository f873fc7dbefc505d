// Restarting the program as the file now installed. A self-update renames the new executable over the old
// one; from then on /proc/self/exe names the old, deleted image, so the path is taken once at start-up,
// before anything can replace it, and the restart runs whatever file is at that path then.
//
// Threading: any thread; executavel_instalado() must first run at start-up (the shell's plugins do).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/resultado.h"

namespace quorla::plataforma {

// The running executable's path as it was at the first call.
const std::filesystem::path& executavel_instalado();

// Replaces this process with the installed executable, given `argumentos` (argv[0] first), in this
// environment less the variables the process set for itself. Returns only on failure, with the system's text.
Feito reiniciar_processo(const std::vector<std::string>& argumentos);

}  // namespace quorla::plataforma
