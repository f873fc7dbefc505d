// Small Unicode helpers over UTF-8 byte strings.
#pragma once

#include <string_view>

namespace quorla {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool utf8_valido(std::string_view texto);

// `texto` (valid UTF-8) without Unicode white space (the White_Space property) at both ends.
std::string_view aparar_espacos(std::string_view texto);

}  // namespace quorla
