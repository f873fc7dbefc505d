// Whether handing a file to the desktop's default application could run or install something: a desktop
// entry, an executable or a script, an installer package. Such a file from another person is never opened for
// the user, as browsers and mail clients refuse to; they can still reach it in the file manager.
//
// Judged by the name's extension, the execute bit and the first bytes (an ELF or PE image, a "#!" script, a
// desktop entry), so that a misleading name does not get past. Any thread; it reads at most a few bytes.
#pragma once

#include <filesystem>
#include <string_view>

namespace quorla {

// By the name alone (its last extension, compared without regard to case).
bool nome_que_executa(std::string_view nome);
// By the name, the execute bit and the content of the file at `caminho`.
bool arquivo_que_executa(const std::filesystem::path& caminho);

}  // namespace quorla
