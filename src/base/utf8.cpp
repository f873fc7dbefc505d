/*
 * Converts between UTF-8 bytes and code points. decodificar calls um until the bytes run out, and
 * um moves the index by at least one byte each time, so the loop ends. codificar goes the other
 * way, and substituido chains both to turn any input into well-formed text.
 */
#include "base/utf8.h"

namespace quorla::utf8 {
namespace {

constexpr char32_t substituto = 0xFFFD;

// Decodes one sequence at `i`, advancing `i`; follows the well-formed table of Unicode (no overlongs,
// no surrogates, nothing above U+10FFFF).
char32_t um(std::string_view b, size_t& i) {
  auto u = [&](size_t k) { return static_cast<unsigned char>(b[k]); };
  unsigned char c = u(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int n;
  char32_t cp;
  // Range of the second byte, narrowed below for four lead bytes: E0 and F0 would otherwise admit
  // overlong forms, ED surrogates, and F4 values above U+10FFFF.
  unsigned char min2 = 0x80, max2 = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 2;
    cp = c & 0x0F;
    if (c == 0xE0) min2 = 0xA0;
    if (c == 0xED) max2 = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 3;
    cp = c & 0x07;
    if (c == 0xF0) min2 = 0x90;
    if (c == 0xF4) max2 = 0x8F;
  } else {
    ++i;
    return substituto;
  }
  size_t j = i + 1;
  for (int k = 0; k < n; ++k, ++j) {
    unsigned char lo = k == 0 ? min2 : 0x80, hi = k == 0 ? max2 : 0xBF;
    if (j >= b.size() || u(j) < lo || u(j) > hi) {
      // The byte that did not fit is left to start the next sequence: E2 82 41 gives one U+FFFD
      // and then 'A'.
      i = j;  // the maximal ill-formed prefix becomes one replacement
      return substituto;
    }
    cp = (cp << 6) | (u(j) & 0x3F);
  }
  i = j;
  return cp;
}

}  // namespace

std::vector<char32_t> decodificar(std::string_view bytes) {
  std::vector<char32_t> r;
  r.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) r.push_back(um(bytes, i));
  return r;
}

// Appends to `d`, keeping what it holds. U+20AC takes the three-byte branch and becomes E2 82 AC.
void codificar(char32_t c, std::string& d) {
  if (c < 0x80) {
    d += static_cast<char>(c);
  } else if (c < 0x800) {
    d += static_cast<char>(0xC0 | (c >> 6));
    d += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    d += static_cast<char>(0xE0 | (c >> 12));
    d += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    d += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    d += static_cast<char>(0xF0 | (c >> 18));
    d += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    d += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    d += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string codificar(const std::vector<char32_t>& cps) {
  std::string r;
  r.reserve(cps.size());
  for (char32_t c : cps) codificar(c, r);
  return r;
}

std::string substituido(std::string_view bytes) { return codificar(decodificar(bytes)); }

}  // namespace quorla::utf8
