// Moving a provisional id's files to the service's id (midia_adotar) and deleting ids' files (midia_apagar).
#include <system_error>

#include "base/disco.h"
#include "midia/comandos.h"
#include "midia/pasta.h"
#include "midia/provisorios.h"

namespace quorla::comandos {

// Handles the main file and the miniature in turn, then drops what is left under `de`. A file
// already present under `para` wins: it is not overwritten, and the one under `de` goes with the
// deletion after the loop.
Saida midia_adotar(Aplicativo& app, Estado& estado, const std::string& de, const std::string& para,
                   const std::string& mime) {
  auto pasta = midia::pasta_da_midia(app, estado);
  if (!pasta) return pasta.falha();
  if (!midia::id_de_midia_valido(de) || !midia::id_de_midia_valido(para)) return falha("Arquivo inválido");
  // Adopting an id as itself would otherwise delete the very files it keeps.
  if (de == para) return Resposta::nulo();

  for (bool miniatura : {false, true}) {
    // Dereferenced unchecked, which relies on both ids having been validated above.
    const auto origem = *midia::caminho_da_midia(*pasta, de, mime, miniatura);
    const auto alvo = *midia::caminho_da_midia(*pasta, para, mime, miniatura);
    if (!disco::existe(origem) || disco::existe(alvo)) continue;
    std::error_code ec;
    std::filesystem::rename(origem, alvo, ec);
    if (!ec) continue;
    // A rename can fail where a copy works, for instance across file systems.
    auto copia = disco::copiar(origem, alvo);
    // Returning here skips the deletion, so the uncopied source and its provisional entry stay.
    if (!copia) return copia.falha();
  }
  (void)midia::apagar_arquivos_do_id(*pasta, de);
  midia::esquecer_provisorios(*pasta, {de});
  return Resposta::nulo();
}

Saida midia_apagar(Aplicativo& app, Estado& estado, const std::vector<std::string>& ids) {
  auto pasta = midia::pasta_da_midia(app, estado);
  if (!pasta) return pasta.falha();
  for (const auto& id : ids) {
    auto r = midia::apagar_arquivos_do_id(*pasta, id);
    if (!r) return r.falha();
  }
  // Reached only once every id's files are deleted; the first failure returns earlier.
  midia::esquecer_provisorios(*pasta, ids);
  return Resposta::nulo();
}

}  // namespace quorla::comandos
