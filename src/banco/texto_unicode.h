// Unicode text rules the store applies to the page's input.
#pragma once

#include <string>
#include <string_view>

namespace quorla::banco {

// `texto` without the characters of the Unicode White_Space property at either end. Ill-formed UTF-8 is
// kept as it is.
std::string_view aparar_unicode(std::string_view texto);

// Lower case by the Unicode default (locale-independent) full case mapping, final sigma included.
std::string minusculas_unicode(std::string_view texto);

}  // namespace quorla::banco
