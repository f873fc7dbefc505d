// UTF-8 validity of byte strings read from files.
#pragma once

#include <string_view>

namespace quorla {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool utf8_valido(std::string_view texto);

}  // namespace quorla
