// Builds phone-history packages the way the phone does: gzip (zlib) of a JSON text, sealed with
// XChaCha20-Poly1305 (libsodium) under a 32-byte key, framed as "QRH1" | nonce | ciphertext | tag.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quorla::testes {

using ChaveDeTeste = std::array<unsigned char, 32>;

// A random key and its text form (URL-safe base64 without padding, 43 characters).
ChaveDeTeste chave_aleatoria();
std::string chave_em_texto(const ChaveDeTeste& chave);

std::string gzip(std::string_view dados, int nivel = 6);
// "QRH1" | random nonce | seal(claro).
std::string selar(std::string_view claro, const ChaveDeTeste& chave);
// selar(gzip(json)).
std::string pacote(std::string_view json, const ChaveDeTeste& chave);

}  // namespace quorla::testes
