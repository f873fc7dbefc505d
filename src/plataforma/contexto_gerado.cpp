// The configuration built from what the build embedded (kept apart so that tests link without it).
#include "plataforma/contexto.h"

namespace quorla::plataforma {

Resultado<ContextoGerado> construir_contexto_gerado() {
  return construir_contexto(gerado::configuracao, gerado::permissoes, gerado::arquivos, gerado::total_de_arquivos);
}

}  // namespace quorla::plataforma
