// Turns any text into one safe file name (no separators, no reserved or control characters, no bidirectional
// controls, white space and then dots trimmed from both ends, never empty, at most 120 characters and 255
// bytes).
#pragma once

#include <string>
#include <string_view>

namespace quorla {

std::string nome_seguro(std::string_view nome);

}  // namespace quorla
