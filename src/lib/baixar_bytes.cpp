/*
 * Fetches a URL into memory through the HTTP client and rewords failures by kind, letting the
 * client's own text through for kinds without a fixed message.
 */
#include "lib/baixar_bytes.h"

#include "lib/http.h"

namespace quorla {

Resultado<std::string> baixar_bytes(const std::string& url) {
  auto r = http::baixar(url);
  if (r.ok()) return std::move(r.valor().corpo);
  const auto& f = r.falha();
  switch (f.tipo) {
    case http::TipoDeFalha::envio:
      return falha("Não deu para baixar o arquivo. Confira a internet.");
    case http::TipoDeFalha::status:
      return falha("O arquivo não está mais disponível no servidor.");
    default:
      return falha(f.texto);
  }
}

}  // namespace quorla
