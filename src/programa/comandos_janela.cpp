// Commands `selo` and `sair_do_app`.
#include "programa/comandos_app.h"

namespace quorla::comandos {

// The shell sets the badge (none unless `total` > 0) and the tray tooltip (texto_da_dica); its failures are
// ignored, so the command never fails once its argument was read.
Saida selo(Aplicativo& app, int64_t total) {
  app.definir_selo(total);
  return Resposta::nulo();
}

// The answer may not reach the page before the process ends.
Saida sair_do_app(Aplicativo& app) {
  app.sair(0);
  return Resposta::nulo();
}

}  // namespace quorla::comandos
