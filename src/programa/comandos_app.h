// Commands of the application core: window, badge, preferences, launch at login, vault, device identity.
#pragma once

#include <cstdint>
#include <string>

#include "programa/preferencias.h"
#include "base/resposta.h"
#include "porta/aplicativo.h"

namespace quorla::comandos {

using plataforma::Aplicativo;

Saida selo(Aplicativo& app, int64_t total);
Saida sair_do_app(Aplicativo& app);
Saida preferencias(Aplicativo& app);
Saida gravar_preferencias(Aplicativo& app, const Preferencias& prefs);
Saida abre_com_o_sistema(Aplicativo& app);
Saida definir_abrir_com_o_sistema(Aplicativo& app, bool ligar);
// The vault is reached through the application handle (the table gives these no inputs of the shell).
Saida cofre_ler(Aplicativo& app, const std::string& nome);
Saida cofre_gravar(Aplicativo& app, const std::string& nome, const std::string& valor);
Saida cofre_apagar(Aplicativo& app, const std::string& nome);
Saida nova_chave_historico();
Saida aparelho(Aplicativo& app);

}  // namespace quorla::comandos
