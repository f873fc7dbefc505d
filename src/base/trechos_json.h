// Scanning JSON texts: the plain runs of a string (no quote, backslash, control character or non-ASCII byte)
// are crossed eight bytes at a time, and the four hex digits of a \u escape are read in one place.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorla {

static_assert(std::endian::native == std::endian::little, "the first byte of a run is the lowest of the word");

// The high bit of each of the eight bytes of `x` (read little-endian) that is a quote, a backslash, a control
// character or not ASCII, by the classic has-zero-byte and has-byte-below tests: a borrow may flag bytes above
// a real one too, so only the lowest flag is sure, and no flag means none.
inline uint64_t fins_de_trecho(uint64_t x) {
  constexpr uint64_t uns = 0x0101010101010101ULL, altos = 0x8080808080808080ULL;
  auto zeros = [](uint64_t v) { return (v - uns) & ~v & altos; };
  const uint64_t controle = (x - 0x20 * uns) & ~x & altos;
  return (x & altos) | controle | zeros(x ^ ('"' * uns)) | zeros(x ^ ('\\' * uns));
}

// The four hex digits at `p` (either case), moving `p` past what it read; nothing when they are not there.
inline std::optional<uint32_t> hex4(std::string_view t, size_t& p) {
  if (p + 4 > t.size()) return std::nullopt;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = t[p++];
    v <<= 4;
    if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
    else return std::nullopt;
  }
  return v;
}

}  // namespace quorla
