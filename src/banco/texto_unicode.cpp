/*
 * Trims and lowercases UTF-8 text through ICU. The trim answers a view into the caller's bytes,
 * which must outlive it; the lowercase text is a new string.
 */
#include "banco/texto_unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace quorla::banco {

std::string_view aparar_unicode(std::string_view texto) {
  const auto* s = reinterpret_cast<const uint8_t*>(texto.data());
  int32_t n = int32_t(texto.size());
  int32_t inicio = 0;
  while (inicio < n) {
    int32_t i = inicio;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    // An ill-formed sequence gives a negative c and ends the trim there.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    inicio = i;
  }
  int32_t fim = n;
  // Stops at inicio, so a text of only white space becomes empty.
  while (fim > inicio) {
    int32_t i = fim;
    UChar32 c;
    U8_PREV(s, inicio, i, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    fim = i;
  }
  return texto.substr(size_t(inicio), size_t(fim - inicio));
}

std::string minusculas_unicode(std::string_view texto) {
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(texto.data(), int32_t(texto.size())));
  u.toLower(icu::Locale::getRoot());
  std::string saida;
  u.toUTF8String(saida);
  return saida;
}

}  // namespace quorla::banco
