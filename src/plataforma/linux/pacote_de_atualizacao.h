// An update bundle: a tar archive (gzip, xz or plain) holding, at its top level, the new executable
// "quorla_desktop" and the new extension of the web process "libquorla_web.so". Only regular files at the top
// level are read; any other entry (a folder, a link, a path with a folder in it) refuses the whole bundle, so
// nothing in it can name a place outside the install.
//
// Threading: any thread; no shared state.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "base/resultado.h"

namespace quorla::plataforma::atualizacao {

inline constexpr const char* arquivo_do_executavel = "quorla_desktop";

// The bundle's files by name. Fails when the bytes are not an archive, an entry is not a plain top-level
// file, or the files together exceed `maximo` bytes.
Resultado<std::map<std::string, std::string>> ler_pacote(std::string_view bytes, uint64_t maximo);

}  // namespace quorla::plataforma::atualizacao
