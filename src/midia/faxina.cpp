// midia_faxina: removes provisional files that were abandoned (old enough and mentioned by no stored
// message). Holds Estado::banco from the folder step to the end; inside it, the registry lock twice.
#include <algorithm>

#include "banco/conexao.h"
#include "banco/textos.h"
#include "base/disco.h"
#include "midia/comandos.h"
#include "midia/orfaos.h"
#include "midia/pasta.h"
#include "midia/provisorios.h"

namespace quorla::comandos {

Saida midia_faxina(Aplicativo& app, Estado& estado) {
  auto pasta = midia::pasta_da_midia(app, estado);
  if (!pasta) return pasta.falha();
  if (!disco::existe(*pasta)) return Resposta(Json(0));

  auto banco = estado.banco.travar();
  if (!*banco) return falha(banco::textos::banco_fechado);
  const uint64_t agora = midia::agora_em_segundos();

  std::vector<std::string> orfaos;
  {
    std::lock_guard registro(midia::trava_provisorios());
    for (const auto& [id, quando] : midia::ler_provisorios(*pasta))
      if (midia::provisorio_orfao(agora, **banco, id, quando)) orfaos.push_back(id);
    std::sort(orfaos.begin(), orfaos.end());
  }
  for (const auto& id : orfaos) (void)midia::apagar_arquivos_do_id(*pasta, id);
  midia::esquecer_provisorios(*pasta, orfaos);
  return Resposta(Json(static_cast<uint64_t>(orfaos.size())));
}

}  // namespace quorla::comandos
