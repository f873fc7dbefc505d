/*
 * Routes tray, window and application events to their handlers; window and application events of
 * other kinds are ignored.
 */
#include "programa/eventos.h"

#include "programa/eventos_janela.h"

namespace quorla {

Feito preparar_app(plataforma::Aplicativo& app) {
  return preparar_app(app, [&app] {
    // Both callbacks hold `app` by reference, so it must outlive the tray.
    return app.criar_bandeja({[&app] { ao_clique_na_bandeja(app); },
                              [&app](std::string_view id) { ao_evento_do_menu(app, id); }});
  });
}

void ao_evento_da_janela(plataforma::Aplicativo& app, plataforma::EventoDeJanela evento) {
  if (evento == plataforma::EventoDeJanela::pedido_de_fechar) ao_pedido_de_fechar(app);
}

void ao_evento_do_app(plataforma::Aplicativo& app, plataforma::EventoDoApp evento) {
  if (evento == plataforma::EventoDoApp::reabrir) ao_reabrir(app);
}

// Handled like a reopen, whatever the other two arguments hold.
void ao_abrir_outra_instancia(plataforma::Aplicativo& app, std::vector<std::string>, std::string) { ao_reabrir(app); }

}  // namespace quorla
