// Assembling and running the desktop shell: part of the port the core owns, implemented in src/plataforma/gtk.
// The core (src/programa/inicio.cpp) registers the plugins in order, the shared state, the hooks and the
// command handler, then builds the shell with the generated configuration and runs its event loop. No GTK
// type appears here.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/corpo_bruto.h"
#include "base/estado.h"
#include "base/resposta.h"
#include "base/resultado.h"
#include "porta/aplicativo.h"
#include "porta/contexto.h"

namespace quorla::plataforma {

class Shell;  // the running shell (GTK implementation)

// A shell plugin: set up in registration order while the application is built.
struct Plugin {
  std::string nome;
  std::function<Feito(Shell&)> montar;
};

enum class EventoDeJanela { pedido_de_fechar };
enum class EventoDoApp { reabrir };

using GanchoDePreparo = std::function<Feito(Aplicativo&)>;
using GanchoDeJanela = std::function<void(Aplicativo&, EventoDeJanela)>;
using GanchoDoApp = std::function<void(Aplicativo&, EventoDoApp)>;
// The command handler: answers false (having sent nothing) for a name that is not a command.
using Despachante = std::function<bool(Aplicativo&, Estado&, std::string_view, Argumentos, Responder)>;
// A second launch: its arguments and working folder.
using GanchoDeOutraInstancia = std::function<void(Aplicativo&, std::vector<std::string>, std::string)>;

// The built application: runs the event loop on the calling (main) thread and answers the exit code.
class Executavel {
 public:
  virtual ~Executavel() = default;
  virtual int rodar(GanchoDoApp ao_evento_do_app) = 0;
};

class Construtor {
 public:
  Construtor(int argc, char** argv);
  ~Construtor();

  Construtor& plugin(Plugin p);
  Construtor& estado(Estado& e);
  Construtor& ao_preparar(GanchoDePreparo g);
  Construtor& ao_evento_da_janela(GanchoDeJanela g);
  Construtor& comandos(Despachante d);

  Resultado<std::unique_ptr<Executavel>> construir(ContextoGerado contexto);

 private:
  std::vector<std::string> argumentos_;
  std::vector<Plugin> plugins_;
  Estado* estado_ = nullptr;
  GanchoDePreparo preparar_;
  GanchoDeJanela janela_;
  Despachante despachar_;
};

// The plugins of the shell, in the order start-up registers them.
namespace plugins {
Plugin instancia_unica(GanchoDeOutraInstancia ao_abrir_outra_instancia);
Plugin http();
Plugin notificacoes();
Plugin abridor();
Plugin dialogos();
Plugin inicio_automatico(std::vector<std::string> argumentos_de_inicio);
Plugin atualizador();
Plugin processo();
}  // namespace plugins

}  // namespace quorla::plataforma
