// Where the program's extension of the web process lives: in a build tree, in the folder "extensoes" beside
// the executable; installed, in the folder the install gave it, found from the executable's own folder.
#pragma once

#include <filesystem>
#include <optional>

namespace quorla::plataforma {

inline constexpr const char* arquivo_da_extensao_web = "libquorla_web.so";

// The folder holding the extension, for `executavel` (the running program's path), with `relativa` the
// installed folder as seen from the executable's; none when neither holds it.
std::optional<std::filesystem::path> pasta_das_extensoes(const std::filesystem::path& executavel,
                                                         const std::filesystem::path& relativa);

}  // namespace quorla::plataforma
