// UTF-8 decoding and encoding for file names and paths shown as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorla::utf8 {

// The code points of `bytes`; each ill-formed sequence becomes one U+FFFD.
std::vector<char32_t> decodificar(std::string_view bytes);
void codificar(char32_t c, std::string& destino);
std::string codificar(const std::vector<char32_t>& cps);
// `bytes` with ill-formed sequences replaced by U+FFFD.
std::string substituido(std::string_view bytes);

// The length of the well-formed sequence of two to four bytes at `i` of `t` (shortest form, no surrogates, at
// most U+10FFFF), or 0.
inline size_t sequencia_longa(std::string_view t, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(t[i + k]); };
  const unsigned char c = b(0);
  size_t n;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
  else return 0;
  if (i + n > t.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return n;
}

}  // namespace quorla::utf8
