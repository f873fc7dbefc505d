#include "programa/inicio.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#include "programa/despachante.h"
#include "programa/encerramento.h"
#include "programa/eventos.h"
#include "porta/shell.h"

namespace quorla {
namespace {

constexpr size_t pilha_do_contexto = 8 * 1024 * 1024;

// Builds the generated configuration on a thread of its own with an 8 MiB stack and waits for it.
Resultado<plataforma::ContextoGerado> construir_contexto_em_thread() {
  struct Trabalho {
    std::optional<Resultado<plataforma::ContextoGerado>> resultado;
  } trabalho;
  pthread_attr_t atributos;
  if (pthread_attr_init(&atributos) != 0 || pthread_attr_setstacksize(&atributos, pilha_do_contexto) != 0) {
    std::cerr << "não foi possível preparar a thread da configuração" << std::endl;
    std::abort();
  }
  pthread_t thread;
  int erro = pthread_create(
      &thread, &atributos,
      [](void* d) -> void* {
        static_cast<Trabalho*>(d)->resultado.emplace(plataforma::construir_contexto_gerado());
        return nullptr;
      },
      &trabalho);
  pthread_attr_destroy(&atributos);
  if (erro != 0 || pthread_join(thread, nullptr) != 0) {
    std::cerr << "não foi possível iniciar a thread da configuração" << std::endl;
    std::abort();
  }
  return std::move(*trabalho.resultado);
}

}  // namespace

void iniciar_app(int argc, char** argv) {
  namespace p = plataforma;
  p::Construtor construtor(argc, argv);

  // 1. The shell's plugins, in this order.
  construtor.plugin(p::plugins::instancia_unica(ao_abrir_outra_instancia))
      .plugin(p::plugins::http())
      .plugin(p::plugins::notificacoes())
      .plugin(p::plugins::abridor())
      .plugin(p::plugins::dialogos())
      .plugin(p::plugins::inicio_automatico({"--com-o-sistema"}))
      .plugin(p::plugins::atualizador())
      .plugin(p::plugins::processo());

  // 2. The shared state, created empty; it lives until the process ends (never destroyed, so that nothing
  // still running at exit can find it gone).
  static Estado& estado = *std::make_unique<Estado>().release();
  construtor.estado(estado);

  // 3-5. The setup hook, the window-event hook and the command dispatcher.
  construtor.ao_preparar(preparar_app).ao_evento_da_janela(ao_evento_da_janela);
  construtor.comandos([](p::Aplicativo& app, Estado& e, std::string_view nome, Argumentos args, Responder r) {
    static Contexto ctx{app, e, Tarefas::compartilhadas()};
    return despachar_comando(ctx, nome, std::move(args), std::move(r));
  });

  // 6. The generated configuration, built once on its own thread.
  auto contexto = construir_contexto_em_thread();
  if (!contexto) {
    std::cerr << "configuração gerada inválida: " << contexto.erro() << std::endl;
    std::abort();
  }

  // 7. Build the application.
  auto app = construtor.construir(std::move(*contexto));
  if (!app) {
    std::cerr << "erro ao iniciar o Quorla: " << app.erro() << std::endl;
    std::exit(1);
  }

  // 8. The event loop on the main thread.
  const int codigo = (*app)->rodar(ao_evento_do_app);
  // Quitting: no new command; the running ones end or are cancelled; then the store is closed. Should one
  // still run after the grace period, the process ends as it is, tearing nothing down under it.
  if (!encerrar_trabalho(estado, Expediente::do_processo(), std::chrono::seconds(5))) {
    std::fflush(nullptr);
    std::_Exit(codigo);
  }
  std::exit(codigo);
}

}  // namespace quorla
