// The commands in flight and the end of work. Every command runs inside a Presenca taken when it is
// dispatched; quitting (encerrar) first stops taking work, then waits for the commands still running, so
// nothing they use is torn down under them.
//
// The process's own Expediente also cancels: once it is ending, HTTP transfers abort within a second and
// statements of the store are interrupted (their transaction rolls back), so a long import or download
// ends soon instead of holding the exit up.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace quorla {

// The answer of a command that arrives once quitting has begun, or that quitting cut short.
inline constexpr const char* texto_encerrando = "O Quorla está fechando";

class Expediente {
 public:
  Expediente() = default;
  Expediente(const Expediente&) = delete;
  Expediente& operator=(const Expediente&) = delete;

  // One running command, from its dispatch to its answer.
  class Presenca {
   public:
    explicit Presenca(Expediente& e) : e_(&e) {}
    Presenca(Presenca&& outra) noexcept : e_(std::exchange(outra.e_, nullptr)) {}
    Presenca& operator=(Presenca&&) = delete;
    ~Presenca();

   private:
    Expediente* e_;
  };

  // None once quitting has begun: the command is not run.
  std::optional<Presenca> entrar();

  // Stops taking work, then waits up to `prazo` for the commands still running; true when none is left.
  bool encerrar(std::chrono::milliseconds prazo);

  bool encerrando() const;

  // The program's own; ending it cancels the process's transfers and store statements.
  static Expediente& do_processo();

 private:
  mutable std::mutex mutex_;
  std::condition_variable vazio_;
  int em_curso_ = 0;
  bool encerrando_ = false;
};

// True once the program's own Expediente is ending (cheap: checked by transfers and statements).
bool trabalho_cancelado();

}  // namespace quorla
