// The hooks that start-up installs in the shell: the setup hook, window events, run events and second
// launches. They run on the main thread.
#pragma once

#include <string>
#include <vector>

#include "porta/shell.h"

namespace quorla {

// Builds the tray, applies `iconeBandeja` and shows the window unless started at login with `abrirEscondido`.
Feito preparar_app(plataforma::Aplicativo& app);
// A close request (already cancelled by the shell): hide when `fecharEsconde`, else exit with code 0.
void ao_evento_da_janela(plataforma::Aplicativo& app, plataforma::EventoDeJanela evento);
// The reopen event shows the main window.
void ao_evento_do_app(plataforma::Aplicativo& app, plataforma::EventoDoApp evento);
// A second launch handed over its arguments and working folder: show the main window.
void ao_abrir_outra_instancia(plataforma::Aplicativo& app, std::vector<std::string> argumentos, std::string pasta);

}  // namespace quorla
