/*
 * Passes on the shell's failure before touching the disk, and answers a path only once the folder
 * exists.
 */
#include "porta/pasta_de_dados.h"

#include <system_error>

namespace quorla {

Resultado<std::filesystem::path> pasta_de_dados(plataforma::Aplicativo& app) {
  auto base = app.pasta_base_de_dados();
  if (!base) return base.falha();
  std::error_code ec;
  // A folder already there leaves `ec` clear, so repeated calls succeed.
  std::filesystem::create_directories(*base, ec);
  if (ec) return falha(ec.message());
  return *base;
}

}  // namespace quorla
