// Scanning JSON texts eight bytes at a time: the plain runs of a string (no quote, backslash, control
// character or non-ASCII byte) are crossed a word at a time.
#pragma once

#include <bit>
#include <cstdint>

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

}  // namespace quorla
