#include "programa/eventos_janela.h"

#include <algorithm>

#include "programa/preferencias.h"

namespace quorla {

std::string texto_da_dica(int64_t total) {
  if (total == 0) return std::string(dica_inicial);
  if (total == 1) return "Quorla · 1 conversa não lida";
  return "Quorla · " + std::to_string(total) + " conversas não lidas";
}

bool iniciado_com_o_sistema(const std::vector<std::string>& argumentos) {
  return std::find(argumentos.begin(), argumentos.end(), argumento_com_o_sistema) != argumentos.end();
}

Feito preparar_app(plataforma::Aplicativo& app, const std::function<Feito()>& criar_bandeja) {
  const Preferencias prefs = ler_preferencias(app);
  QUORLA_TENTAR(criar_bandeja());
  QUORLA_TENTAR(app.definir_bandeja_visivel(prefs.iconeBandeja));
  if (!(app.iniciado_com_o_sistema() && prefs.abrirEscondido)) {
    app.mostrar_janela_principal();
  } else if (!app.bandeja_aparece()) {
    // Started hidden with no tray to come back through: the task bar's minimised window is the way back.
    app.minimizar_janela_principal();
  }
  return feito();
}

void ao_pedido_de_fechar(plataforma::Aplicativo& app) {
  if (ler_preferencias(app).fecharEsconde) {
    // Keep running, as the preference asks; but a hidden window with no tray icon could only be found
    // again by launching the program a second time, so without a tray it is minimised instead.
    if (app.bandeja_aparece()) app.esconder_janela_principal();
    else app.minimizar_janela_principal();
  } else {
    app.sair(0);
  }
}

void ao_clique_na_bandeja(plataforma::Aplicativo& app) { app.mostrar_janela_principal(); }

void ao_evento_do_menu(plataforma::Aplicativo& app, std::string_view id) {
  if (id == "sair") {
    app.sair(0);
  } else if (id == "abrir") {
    app.mostrar_janela_principal();
  }
}

void ao_reabrir(plataforma::Aplicativo& app) { app.mostrar_janela_principal(); }

}  // namespace quorla
