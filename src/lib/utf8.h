// UTF-8 decoding and encoding for file names and paths shown as text.
#pragma once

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

}  // namespace quorla::utf8
