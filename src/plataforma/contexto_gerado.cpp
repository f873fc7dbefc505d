// The configuration built from what the build embedded (kept apart so that tests link without it).
#include "porta/contexto.h"

namespace quorla::plataforma {

Resultado<ContextoGerado> construir_contexto_gerado() {
  auto c = construir_contexto(gerado::configuracao, gerado::permissoes, gerado::arquivos, gerado::total_de_arquivos);
  if (!c) return c;
  for (size_t i = 0; i < gerado::total_de_icones; ++i)
    c->icones.emplace_back(reinterpret_cast<const char*>(gerado::icones[i].dados), gerado::icones[i].tamanho);
  return c;
}

}  // namespace quorla::plataforma
