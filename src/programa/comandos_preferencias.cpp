// Commands of the window and tray preferences and of launch at login.
#include "programa/comandos_app.h"

namespace quorla::comandos {

Saida preferencias(Aplicativo& app) { return Resposta(preferencias_em_json(ler_preferencias(app))); }

Saida gravar_preferencias(Aplicativo& app, const Preferencias& prefs) {
  auto gravado = gravar_arquivo_de_preferencias(app, prefs);
  if (!gravado) return gravado.falha();
  // Only after a successful write; a cosmetic failure here is ignored.
  (void)app.definir_bandeja_visivel(prefs.iconeBandeja);
  return Resposta::nulo();
}

Saida abre_com_o_sistema(Aplicativo& app) {
  auto ligado = app.inicio_automatico_ligado();
  if (!ligado) return ligado.falha();
  return Resposta(Json(*ligado));
}

Saida definir_abrir_com_o_sistema(Aplicativo& app, bool ligar) {
  auto r = app.definir_inicio_automatico(ligar);
  if (!r) return r.falha();
  return Resposta::nulo();
}

}  // namespace quorla::comandos
