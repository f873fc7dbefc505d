// The phone's history package, without the store: the key, the "QRH1" layout, decryption, decompression
// and the document checks, in the order the import applies them.
//
// Package layout: "QRH1" | 24-byte nonce | XChaCha20-Poly1305 ciphertext | 16-byte tag, no associated
// data; the plaintext is one gzip stream of the UTF-8 JSON document {v: 1, app: "quorla", userId,
// messages, users?, conversations?}.
//
// Everything here is pure and thread-safe; failures are the import's own texts.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/http.h"
#include "base/json.h"
#include "base/json_em_partes.h"
#include "base/resultado.h"

namespace quorla::banco::historico {

// Bounds of one import: the package is untrusted until it decrypts, and a small package can inflate to
// a huge document.
struct Limites {
  uint64_t pacote_maximo = uint64_t(512) << 20;
  uint64_t documento_maximo = uint64_t(2048) << 20;
  http::Limites transferencia;  // connect time-out and stall abort; corpo_maximo comes from pacote_maximo
};

using Chave = std::array<unsigned char, crypto_aead_xchacha20poly1305_ietf_KEYBYTES>;

inline constexpr std::string_view magica = "QRH1";
inline constexpr size_t tamanho_do_nonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;  // 24
inline constexpr size_t tamanho_da_etiqueta = crypto_aead_xchacha20poly1305_ietf_ABYTES;  // 16
inline constexpr size_t tamanho_minimo = 4 + tamanho_do_nonce + tamanho_da_etiqueta;      // 44

// The key text, trimmed, as URL-safe base64 without padding and without non-zero trailing bits, decoding
// to exactly 32 bytes; none otherwise.
std::optional<Chave> ler_chave(std::string_view chave);

// Checks the layout and decrypts: the plaintext, or "Arquivo do histórico inválido" / "O histórico não
// abriu com a chave deste computador".
Resultado<std::string> abrir_pacote(std::string_view pacote, const Chave& chave);

// Checks one gzip stream whole (CRC, nothing after it) without keeping its output, through a small window:
// the inflated size, which must be at most `maximo`. Refusing a huge document costs no memory.
Resultado<uint64_t> medir_gzip(std::string_view gzip, uint64_t maximo);

// Inflates a stream that passes medir_gzip into memory of exactly the inflated size.
Resultado<std::string> descomprimir(std::string_view gzip, uint64_t maximo);

// Parses the document and checks app, v and messages, in that order.
Resultado<Json> ler_documento(std::string_view texto);
// The same, reading the text straight out of one gzip stream as it is inflated, so that the inflated text is
// never held whole and is inflated once: memory is the parsed document's. The stream is checked whole as
// medir_gzip checks it, and its faults come before the parser's: "Histórico corrompido" for a bad stream or
// bytes after it, the size text past `maximo` (the parser never reads beyond it). `tamanho`, when given,
// receives the inflated size of a stream that passed.
// `coletor`, when given, takes elements of the top object's arrays as they are parsed (see json_em_partes.h);
// what it took counts only when the document passes.
Resultado<Json> ler_documento_comprimido(std::string_view gzip, uint64_t maximo, uint64_t* tamanho = nullptr,
                                         const ColetorDeElementos* coletor = nullptr);
// The checks alone.
Resultado<Json> verificar_documento(Json documento);

// Steps after the download: key, layout, decryption, decompression, parse and checks.
Resultado<Json> abrir_historico(std::string_view pacote, std::string_view chave, const Limites& limites);

// The import's text for a failed download.
std::string texto_da_falha_de_download(const http::FalhaHttp& f, const Limites& limites);

// "{}" of `modelo` filled with `valor`.
std::string preencher(std::string_view modelo, std::string_view valor);

}  // namespace quorla::banco::historico
