/*
 * Runs a download through the HTTP client and turns its typed failure into a sentence for the
 * page.
 */
#include "base/baixar_bytes.h"

#include "base/http.h"

namespace quorla {

namespace {

Falha texto_da_falha(const http::FalhaHttp& f) {
  switch (f.tipo) {
    case http::TipoDeFalha::envio:
      return falha("Não deu para baixar o arquivo. Confira a internet.");
    case http::TipoDeFalha::status:
      return falha("O arquivo não está mais disponível no servidor.");
    case http::TipoDeFalha::destino:
      return falha("Não deu para gravar o arquivo: " + f.texto);
    // A broken body (corpo) lands here and keeps the client's own text, being neither a request
    // without an answer nor a refused status.
    default:
      return falha(f.texto);
  }
}

}  // namespace

Resultado<std::string> baixar_bytes(const std::string& url) {
  auto r = http::baixar(url);
  if (r.ok()) return std::move(r.valor().corpo);
  return texto_da_falha(r.falha());
}

Feito baixar_para(const std::string& url, const std::filesystem::path& arquivo) {
  auto r = http::baixar_para_arquivo(url, arquivo);
  if (r.ok()) return feito();
  return texto_da_falha(r.falha());
}

}  // namespace quorla
