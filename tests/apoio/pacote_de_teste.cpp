/*
 * Produces sealed packages for tests in two steps, compression and then encryption, with the nonce
 * stored in front of the ciphertext so that the key alone opens the package. Any library failure
 * is thrown as an exception.
 */
#include "apoio/pacote_de_teste.h"

#include <sodium.h>
#include <zlib.h>

#include <stdexcept>

namespace quorla::testes {

ChaveDeTeste chave_aleatoria() {
  // Calling it again is harmless: sodium_init returns 1 when already initialised, and a negative
  // value is the failure.
  if (sodium_init() < 0) throw std::runtime_error("sodium_init");
  ChaveDeTeste k;
  randombytes_buf(k.data(), k.size());
  return k;
}

std::string chave_em_texto(const ChaveDeTeste& chave) {
  // 32 bytes become 43 characters plus the terminating zero, so 64 is enough.
  char b64[64];
  sodium_bin2base64(b64, sizeof b64, chave.data(), chave.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return b64;
}

std::string gzip(std::string_view dados, int nivel) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  if (deflateInit2(&z, nivel, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // deflateBound covers the worst case, so a single deflate call with Z_FINISH can complete the
  // stream.
  std::string saida(deflateBound(&z, uLong(dados.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = uInt(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = uInt(saida.size());
  int r = deflate(&z, Z_FINISH);
  saida.resize(z.total_out);
  deflateEnd(&z);
  // Checked after deflateEnd so that the stream's memory is released before throwing.
  if (r != Z_STREAM_END) throw std::runtime_error("deflate");
  return saida;
}

std::string selar(std::string_view claro, const ChaveDeTeste& chave) {
  if (sodium_init() < 0) throw std::runtime_error("sodium_init");
  // Sizes add up as 4 + 24 + text + 16: a 100-byte text gives 144 bytes.
  std::string p = "QRH1";
  unsigned char nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
  randombytes_buf(nonce, sizeof nonce);
  p.append(reinterpret_cast<char*>(nonce), sizeof nonce);
  // Room for the text and the authentication tag, which this call appends to the ciphertext.
  std::string cifrado(claro.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
  unsigned long long n = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(cifrado.data()), &n,
                                             reinterpret_cast<const unsigned char*>(claro.data()), claro.size(),
                                             nullptr, 0, nullptr, nonce, chave.data());
  cifrado.resize(size_t(n));
  return p + cifrado;
}

std::string pacote(std::string_view json, const ChaveDeTeste& chave) { return selar(gzip(json), chave); }

}  // namespace quorla::testes
