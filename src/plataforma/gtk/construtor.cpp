#include <iostream>

#include "base/modos_privados.h"
#include "plataforma/gtk/aceleracao.h"
#include "plataforma/linux/alocador.h"
#include "plataforma/linux/extensoes.h"
#include "plataforma/linux/processo_reservado.h"
#include "plataforma/linux/reinicio.h"
#include "plataforma/gtk/shell_gtk.h"
#include "porta/shell.h"

namespace quorla::plataforma {

Construtor::Construtor(int argc, char** argv) : argumentos_(argv, argv + argc) {}
Construtor::~Construtor() = default;

Construtor& Construtor::plugin(Plugin p) {
  plugins_.push_back(std::move(p));
  return *this;
}
Construtor& Construtor::estado(Estado& e) {
  estado_ = &e;
  return *this;
}
Construtor& Construtor::ao_preparar(GanchoDePreparo g) {
  preparar_ = std::move(g);
  return *this;
}
Construtor& Construtor::ao_evento_da_janela(GanchoDeJanela g) {
  janela_ = std::move(g);
  return *this;
}
Construtor& Construtor::comandos(Despachante d) {
  despachar_ = std::move(d);
  return *this;
}

Resultado<std::unique_ptr<Executavel>> Construtor::construir(ContextoGerado contexto) {
  if (estado_ == nullptr) return falha("estado compartilhado não registrado");
  // Before anything is created or any child started: what the program writes is the user's alone, and its
  // memory (tokens, the history key) reaches no core file nor another process.
  modos_privados::mascara_privada();
  if (!processo_reservado::fechar_a_outros()) std::cerr << "aviso: o processo continua legível por outros" << std::endl;
  // GTK reads it as it starts; the web process gets its EGL back only from the program's extension.
  gtk::preparar_ambiente_de_desenho(pasta_das_extensoes(executavel_instalado(), QUORLA_EXTENSOES_RELATIVAS).has_value());
  alocador::espacar_varredura();
  if (!gtk_init_check(nullptr, nullptr)) return falha("não foi possível abrir a tela (GTK)");
  auto shell = std::make_unique<Shell>(std::move(contexto), argumentos_, *estado_, std::move(preparar_),
                                       std::move(janela_), std::move(despachar_));
  // Folders and files an earlier version left open to other users.
  if (auto base = shell->pasta_base_de_dados()) modos_privados::fixar(*base);
  for (auto& p : plugins_) {
    auto r = p.montar(*shell);
    if (!r) return falha("plugin " + p.nome + ": " + r.erro());
  }
  return std::unique_ptr<Executavel>(std::move(shell));
}

}  // namespace quorla::plataforma
