// What the program does with its window "main", its tray icon "principal" and its badge when the shell
// reports an event. The shell (src/plataforma/gtk, behind src/porta) owns the window, tray and event loop and calls these on
// the main thread; they decide, and act only through the application handle.
//
// Contract for the shell:
// - preparar_app: call once when the event loop is ready, after the window "main" exists (hidden). A failure
//   means the program cannot start: report it on standard error and end the process.
// - ao_pedido_de_fechar: call on every close request of the window; the shell must always cancel the close
//   itself (e.g. return TRUE from "delete-event"): the window is never destroyed by a close request.
// - ao_clique_na_bandeja: call for a left-button click (released) on the tray icon, i.e. the
//   StatusNotifierItem's Activate or GtkStatusIcon's "activate". Other pointer events are not passed on.
// - ao_evento_do_menu: call with the id of an activated tray menu item ("abrir", "sair").
// - ao_reabrir: call on the reopen event (a later "activate" of the GTK application) and when a second
//   launch handed over its arguments and working folder (both ignored, "--com-o-sistema" included).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.h"
#include "porta/aplicativo.h"

namespace quorla {

inline constexpr std::string_view rotulo_da_janela = "main";
inline constexpr std::string_view id_da_bandeja = "principal";
inline constexpr std::string_view argumento_com_o_sistema = "--com-o-sistema";

// The tray menu, in order; an empty id is a separator. Items are enabled and have no shortcut.
struct ItemDoMenu {
  std::string_view id;
  std::string_view texto;
};
inline constexpr ItemDoMenu menu_da_bandeja[] = {{"abrir", "Abrir Quorla"}, {"", ""}, {"sair", "Sair"}};
inline constexpr std::string_view dica_inicial = "Quorla";

// The tray tooltip for an unread total: "Quorla", "Quorla · 1 conversa não lida" or
// "Quorla · {} conversas não lidas" (every other value, negative ones included).
std::string texto_da_dica(int64_t total);

// True when one of the start arguments is exactly "--com-o-sistema".
bool iniciado_com_o_sistema(const std::vector<std::string>& argumentos);

// The setup hook. `criar_bandeja` builds the tray icon "principal" (tooltip dica_inicial, menu_da_bandeja,
// left click not opening the menu, the embedded image decoded) and reports its failure. Then the tray
// visibility follows `iconeBandeja` (a failure fails the hook), and the window is shown unless the program
// was started with "--com-o-sistema" and `abrirEscondido` is true; then, when no tray can show the icon, it
// starts minimised instead of hidden.
Feito preparar_app(plataforma::Aplicativo& app, const std::function<Feito()>& criar_bandeja);

// Reads the preferences again (a change applies to the very next close), then hides the window when
// `fecharEsconde` is true (minimises it when no tray can show the icon), else asks the shell to exit with
// code 0.
void ao_pedido_de_fechar(plataforma::Aplicativo& app);

void ao_clique_na_bandeja(plataforma::Aplicativo& app);
void ao_evento_do_menu(plataforma::Aplicativo& app, std::string_view id);
void ao_reabrir(plataforma::Aplicativo& app);

}  // namespace quorla
