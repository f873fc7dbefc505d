#include "midia/baixar_para_arquivo.h"

#include <system_error>

#include "midia/pasta.h"

namespace quorla::midia {

Feito baixar_para_arquivo(const std::string& url, const std::filesystem::path& alvo, const http::Limites& limites) {
  const auto parcial = caminho_parcial(alvo);
  auto r = http::baixar_para_arquivo(url, parcial, limites);
  if (!r.ok()) {
    const auto& f = r.falha();
    if (f.tipo == http::TipoDeFalha::status) return falha("HTTP " + std::to_string(f.status));
    std::error_code ec;
    std::filesystem::remove(parcial, ec);
    return falha(f.texto);
  }
  std::error_code ec;
  std::filesystem::rename(parcial, alvo, ec);
  if (ec) return falha(ec.message());
  return feito();
}

}  // namespace quorla::midia
