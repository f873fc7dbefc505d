// The phone's history package past its seal: the plaintext (a gzip stream) is inflated under a small
// output bound and the document checked, as the import does after decryption; the same stream read part by
// part as it inflates must give the same document or the same refusal.
//
// Input: a first byte, then either the gzip stream itself (first byte even: the inflater's checks) or a
// document text that the target compresses (first byte odd: mutations then reach the document checks,
// which a stream's CRC would otherwise shield).
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "banco/pacote_historico.h"

using namespace quorla;

namespace {

void exigir(bool condicao) {
  if (!condicao) std::abort();
}

std::string comprimir(std::string_view texto) {
  z_stream z{};
  exigir(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK);
  std::string saida(deflateBound(&z, texto.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texto.data()));
  z.avail_in = static_cast<uInt>(texto.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  exigir(deflate(&z, Z_FINISH) == Z_STREAM_END);
  saida.resize(z.total_out);
  deflateEnd(&z);
  return saida;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  if (tamanho == 0) return 0;
  const std::string_view resto(reinterpret_cast<const char*>(dados + 1), tamanho - 1);
  const bool documento = dados[0] & 1;
  const std::string gzip = documento ? comprimir(resto) : std::string(resto);

  constexpr uint64_t maximo = uint64_t(4) << 20;
  auto texto = banco::historico::descomprimir(gzip, maximo);
  if (documento && resto.size() <= maximo) exigir(texto.ok() && *texto == resto);
  if (!texto) {
    exigir(!texto.erro().empty());
    return 0;
  }
  exigir(texto->size() <= maximo);
  auto lido = banco::historico::ler_documento(*texto);
  if (!lido) exigir(!lido.erro().empty());
  // Read as the import reads it, part by part as it inflates: the same document, or the same refusal.
  auto por_partes = banco::historico::ler_documento_comprimido(gzip, maximo);
  exigir(por_partes.ok() == lido.ok());
  if (lido) exigir(escrever_json(*por_partes) == escrever_json(*lido));
  else exigir(por_partes.erro() == lido.erro());
  return 0;
}
