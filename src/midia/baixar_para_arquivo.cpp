/*
 * Streams a download into a partial file beside the target and moves it into place once the body
 * is complete and the file closed. The HTTP client drives the two receiver callbacks, which share
 * the open file with the enclosing function.
 */
#include "midia/baixar_para_arquivo.h"

#include <system_error>

#include "base/arquivo_inteiro.h"
#include "midia/pasta.h"

namespace quorla::midia {

Feito baixar_para_arquivo(const std::string& url, const std::filesystem::path& alvo, const http::Limites& limites,
                          const Escrita* escrita) {
  const auto parcial = caminho_parcial(alvo);
  http::Pedido pedido;
  pedido.url = url;
  pedido.limites = limites;
  Descritor arquivo;
  http::Receptor receptor;
  receptor.ao_comecar = [&](const http::Resposta&, std::optional<uint64_t>) -> Feito {
    // Opened only for a 2xx answer, so a refused request leaves no file behind.
    auto f = escrita ? escrita->criar_arquivo(parcial) : abrir_para_gravar(parcial);
    if (!f) return f.falha();
    arquivo = std::move(*f);
    return feito();
  };
  receptor.ao_receber = [&](std::string_view pedaco) { return gravar_tudo(arquivo, pedaco); };

  auto r = http::executar(pedido, receptor);
  // Closing can report a late write error, so it must succeed before the move.
  Feito fechado = r.ok() ? arquivo.fechar() : feito();
  if (!r.ok() || !fechado) {
    // A status failure, such as "HTTP 404", returns before the removal because the partial file
    // was never opened.
    if (!r.ok() && r.falha().tipo == http::TipoDeFalha::status) return falha("HTTP " + std::to_string(r.falha().status));
    std::error_code ec;
    // The removal's own error is dropped, so the caller gets the original cause.
    std::filesystem::remove(parcial, ec);
    return r.ok() ? fechado : falha(r.falha().texto);
  }
  if (escrita) return escrita->mover(parcial, alvo);
  std::error_code ec;
  std::filesystem::rename(parcial, alvo, ec);
  if (ec) return falha(ec.message());
  return feito();
}

}  // namespace quorla::midia
