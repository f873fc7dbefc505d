// Process-wide shared state, created empty at start and kept until exit.
//
// Lock discipline: every store command but banco_abrir/banco_apagar holds `banco` for its whole run (the
// list read and the unread total hold `leitura` instead, and never `banco` with it);
// `conta` is held only while the id is copied or replaced and no other lock is taken meanwhile.
// Nesting: `banco` then the provisional media registry's lock (midia_faxina); `midia` (shared) then that
// same registry lock (an intake registering its id). banco_apagar takes `midia` alone, after it has
// released `banco` and `conta`.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>

namespace quorla {

namespace banco {
class Conexao;  // the open SQLite connection of an account (src/banco)
}

// A value reachable only through a held lock.
template <class T>
class Trancado {
 public:
  class Guarda {
   public:
    explicit Guarda(Trancado& t) : trava_(t.mutex_), valor_(t.valor_) {}
    T& operator*() { return valor_; }
    T* operator->() { return &valor_; }

   private:
    std::unique_lock<std::mutex> trava_;
    T& valor_;
  };

  Guarda travar() { return Guarda(*this); }

 private:
  std::mutex mutex_;
  T valor_{};
};

// Account media folders against their erasure. A writer notes the generation before it reads the account;
// it then creates the folder, or a file in it, only under the shared lock and while the generation is
// unchanged. banco_apagar, having cleared the account, bumps the generation and removes the folder under
// the exclusive lock, so whatever a writer of that account created is gone with the folder and nothing is
// created after it. Data is written through already-open files without the lock.
class TravaDeMidia {
 public:
  uint64_t geracao() {
    std::shared_lock g(mutex_);
    return geracao_;
  }

  // Runs `acao` under the shared lock when the generation is still `geracao`; answers whether it ran.
  template <class F>
  bool se_vigente(uint64_t geracao, F&& acao) {
    std::shared_lock g(mutex_);
    if (geracao != geracao_) return false;
    acao();
    return true;
  }

  // Ends every writer's leave, then runs `apagar` with no writer inside.
  template <class F>
  void encerrar(F&& apagar) {
    std::unique_lock g(mutex_);
    ++geracao_;
    apagar();
  }

 private:
  std::shared_mutex mutex_;
  uint64_t geracao_ = 0;
};

struct Estado {
  Estado();
  ~Estado();
  Estado(const Estado&) = delete;
  Estado& operator=(const Estado&) = delete;

  Trancado<std::unique_ptr<banco::Conexao>> banco;
  // A second connection to the same account, for the reads the page makes after every change (the list, the
  // unread total): with the write-ahead log it sees the last commit while a write holds `banco`, so a long
  // read and a sync page's writes do not wait on each other. Opened, swapped and closed with `banco`.
  Trancado<std::unique_ptr<banco::Conexao>> leitura;
  Trancado<std::optional<std::string>> conta;
  TravaDeMidia midia;

  // A copy of the open account id (held only for the copy).
  std::optional<std::string> conta_aberta() { return *conta.travar(); }
};

}  // namespace quorla
