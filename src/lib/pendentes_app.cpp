// Commands not built yet: each answers a plain failure until its module lands.
#include "lib/comandos_app.h"

namespace quorla::comandos {

// Each parameter in this group is unnamed because no body reads it: arguments are neither checked
// nor kept, and the application is not touched. The failure text starts with the command's own
// name, so the message alone tells which one was called.
Saida selo(Aplicativo&, int64_t) { return falha("selo: ainda não disponível"); }
Saida sair_do_app(Aplicativo&) { return falha("sair_do_app: ainda não disponível"); }
Saida preferencias(Aplicativo&) { return falha("preferencias: ainda não disponível"); }
Saida gravar_preferencias(Aplicativo&, const Preferencias&) { return falha("gravar_preferencias: ainda não disponível"); }
Saida abre_com_o_sistema(Aplicativo&) { return falha("abre_com_o_sistema: ainda não disponível"); }
// Fails alike for true and false.
Saida definir_abrir_com_o_sistema(Aplicativo&, bool) { return falha("definir_abrir_com_o_sistema: ainda não disponível"); }
Saida cofre_ler(Aplicativo&, const std::string&) { return falha("cofre_ler: ainda não disponível"); }
// Nothing is stored, so a caller must treat the value as not kept.
Saida cofre_gravar(Aplicativo&, const std::string&, const std::string&) { return falha("cofre_gravar: ainda não disponível"); }
Saida cofre_apagar(Aplicativo&, const std::string&) { return falha("cofre_apagar: ainda não disponível"); }
Saida nova_chave_historico() { return falha("nova_chave_historico: ainda não disponível"); }
Saida aparelho(Aplicativo&) { return falha("aparelho: ainda não disponível"); }

}  // namespace quorla::comandos
