/*
 * Walks the bytes with ICU's U8_NEXT, which advances the index itself and yields a negative value
 * for an ill-formed sequence; empty text is valid.
 */
#include "base/texto_unicode.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace quorla {

bool utf8_valido(std::string_view texto) {
  const auto* s = reinterpret_cast<const uint8_t*>(texto.data());
  const auto n = static_cast<int32_t>(texto.size());
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace quorla
