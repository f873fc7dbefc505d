// The media id rule and the cache's file names: an accepted id is 1 to 64 of "-", digits and hexadecimal
// letters, and its files stay directly inside the media folder under names that start with the id.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "midia/pasta.h"

using namespace quorla;

namespace {

void exigir(bool condicao) {
  if (!condicao) std::abort();
}

bool regra(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

}  // namespace

// Input: the id, a NUL, then the MIME type.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  std::string_view tudo(reinterpret_cast<const char*>(dados), tamanho);
  const size_t nul = tudo.find('\0');
  const std::string_view id = tudo.substr(0, nul);
  const std::string_view mime = nul == std::string_view::npos ? std::string_view() : tudo.substr(nul + 1);

  const bool valido = midia::id_de_midia_valido(id);
  exigir(valido == regra(id));

  const std::string_view ext = midia::extensao_da_mime(mime);
  exigir(!ext.empty());
  for (char c : ext) exigir((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));

  const std::filesystem::path pasta = "/midia";
  for (bool miniatura : {false, true}) {
    auto caminho = midia::caminho_da_midia(pasta, id, mime, miniatura);
    exigir(caminho.has_value() == valido);
    if (!caminho) continue;
    exigir(caminho->parent_path() == pasta);
    const std::string arquivo = caminho->filename().string();
    exigir(arquivo.rfind(std::string(id) + ".", 0) == 0);
    exigir(arquivo == std::string(id) + (miniatura ? ".mini.jpg" : "." + std::string(ext)));
    exigir(midia::caminho_parcial(*caminho).parent_path() == pasta);
  }
  return 0;
}
