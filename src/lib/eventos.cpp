/*
 * Keeps the main window in step with the application: start-up, a reopen request and another
 * launch show it, and a close request hides it. Other events pass without effect.
 */
#include "lib/eventos.h"

namespace quorla {

Feito preparar_app(plataforma::Aplicativo& app) {
  app.mostrar_janela_principal();
  return feito();
}

void ao_evento_da_janela(plataforma::Aplicativo& app, plataforma::EventoDeJanela evento) {
  if (evento == plataforma::EventoDeJanela::pedido_de_fechar) app.esconder_janela_principal();
}

void ao_evento_do_app(plataforma::Aplicativo& app, plataforma::EventoDoApp evento) {
  if (evento == plataforma::EventoDoApp::reabrir) app.mostrar_janela_principal();
}

// The other launch's text arguments are ignored.
void ao_abrir_outra_instancia(plataforma::Aplicativo& app, std::vector<std::string>, std::string) {
  app.mostrar_janela_principal();
}

}  // namespace quorla
