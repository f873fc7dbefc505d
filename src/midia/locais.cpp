// midia_locais: which files of a list of attachments are on disk.
#include "midia/comandos.h"
#include "midia/midia_local.h"
#include "midia/pasta.h"

namespace quorla {
namespace midia {

// A thumbnail can be present without its main file, or the reverse, since each path is looked up
// separately.
MidiaLocal midia_local(const std::filesystem::path& principal, const std::filesystem::path& miniatura) {
  return {caminho_existente(principal), caminho_existente(miniatura)};
}

JsonOrdenado json_de(const MidiaLocal& m) {
  JsonOrdenado o = JsonOrdenado::object();
  // Both keys are present in the answer; a file that is not on disk shows as null.
  o["arquivo"] = m.arquivo ? JsonOrdenado(*m.arquivo) : JsonOrdenado(nullptr);
  o["miniatura"] = m.miniatura ? JsonOrdenado(*m.miniatura) : JsonOrdenado(nullptr);
  return o;
}

}  // namespace midia

Saida comandos::midia_locais(Aplicativo& app, Estado& estado, const std::vector<midia::Pedido>& pedidos) {
  auto pasta = midia::pasta_da_midia(app, estado);
  if (!pasta) return pasta.falha();
  JsonOrdenado resposta = JsonOrdenado::object();
  for (const auto& p : pedidos) {
    auto principal = midia::caminho_da_midia(*pasta, p.id, p.mimeType, false);
    // An id that fails the check gets no key in the answer, and the rest of the list still goes
    // on.
    if (!principal) continue;
    // Needs no check before it is dereferenced below: only a bad id gives none, and this id has
    // just passed.
    auto mini = midia::caminho_da_midia(*pasta, p.id, p.mimeType, true);
    resposta[p.id] = midia::json_de(midia::midia_local(*principal, *mini));
  }
  return Resposta(resposta);
}

}  // namespace quorla
