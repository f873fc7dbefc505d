#include "lib/texto_unicode.h"

#include <cstdint>

namespace quorla {
namespace {

// Decodes the code point at `i` and advances `i`; answers -1 for an ill-formed sequence.
int32_t decodificar(std::string_view t, size_t& i) {
  auto b = [&](size_t k) { return static_cast<uint8_t>(t[k]); };
  const uint8_t c = b(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  size_t n;
  int32_t cp;
  int32_t minimo;
  if ((c & 0xE0) == 0xC0) {
    n = 1, cp = c & 0x1F, minimo = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 2, cp = c & 0x0F, minimo = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 3, cp = c & 0x07, minimo = 0x10000;
  } else {
    return -1;
  }
  if (t.size() - i < n + 1) return -1;
  for (size_t k = 1; k <= n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  i += n + 1;
  return cp;
}

bool espaco(int32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

}  // namespace

bool utf8_valido(std::string_view texto) {
  for (size_t i = 0; i < texto.size();) {
    if (decodificar(texto, i) < 0) return false;
  }
  return true;
}

std::string_view aparar_espacos(std::string_view texto) {
  size_t inicio = 0;
  size_t fim = 0;  // one past the last code point that is not white space
  bool achou = false;
  for (size_t i = 0; i < texto.size();) {
    const size_t antes = i;
    const int32_t cp = decodificar(texto, i);
    if (cp < 0) return texto;  // not valid UTF-8: left as it is
    if (!espaco(cp)) {
      if (!achou) inicio = antes;
      achou = true;
      fim = i;
    }
  }
  return achou ? texto.substr(inicio, fim - inicio) : std::string_view{};
}

}  // namespace quorla
