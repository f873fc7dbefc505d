// The data folder is the user's alone: folders 0700, files 0600. New files get it from the umask the program
// sets as it starts; files left by an earlier version, which created them 0755/0644, are fixed once.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace quorla::modos_privados {

// Sets the umask to 077 (process-wide; WebKit's processes inherit it). The umask the process had is kept for
// what is handed to the user outside the data folder (a saved download keeps the user's own choice).
void mascara_privada();
// The umask the process had before `mascara_privada` (the current one when it was never called).
mode_t mascara_do_usuario();

// When `pasta` still lets others in, walks it (symbolic links are not followed) and takes every permission
// of group and others away: folders become 0700, files 0600 (no execute bit). A folder already 0700 is
// taken as done and not walked. Failures are left as they are: the start goes on.
void fixar(const std::filesystem::path& pasta);

}  // namespace quorla::modos_privados
