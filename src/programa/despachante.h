// The command dispatcher: recognises the 47 command names, takes each argument in table order, runs the
// body on the calling thread, as a task on the shared pool or on one of two threads that keep call order, and
// answers once through the responder.
#pragma once

#include <functional>
#include <string_view>

#include "base/corpo_bruto.h"
#include "base/estado.h"
#include "base/expediente.h"
#include "base/resposta.h"
#include "base/tarefas.h"
#include "porta/aplicativo.h"

namespace quorla {

struct Contexto {
  plataforma::Aplicativo& app;
  Estado& estado;
  Tarefas& tarefas;
  Expediente* expediente = &Expediente::do_processo();
  Tarefas* fila = &Tarefas::em_fila();
  Tarefas* ordem = &Tarefas::em_ordem();
};

// sincrona: on the calling (main) thread. tarefa: on the shared pool. em_fila: off the main thread, one at a
// time in call order (the vault: a write followed by a read must find the write, and a call may wait on the
// desktop's unlock prompt for as long as the user takes). em_ordem: likewise, on a thread of its own (the
// store writes that the sync sends one behind another without waiting for each answer: they land in the
// order sent, and no vault prompt holds them up).
enum class Execucao { sincrona, tarefa, em_fila, em_ordem };

// Answers false, having sent nothing, when `nome` is not one of the commands; the shell then rejects the
// call as a command that does not exist.
bool despachar_comando(Contexto& ctx, std::string_view nome, Argumentos argumentos, Responder responder);

// For tests and the page's typed wrapper: the command names in table order, and how each runs.
struct InfoDoComando {
  std::string_view nome;
  Execucao execucao;
};
const std::vector<InfoDoComando>& tabela_de_comandos();

// The shell's rejection of a name that is not a command.
std::string texto_de_comando_inexistente(std::string_view nome);

}  // namespace quorla
