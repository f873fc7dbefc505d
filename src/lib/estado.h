// Process-wide shared state, created empty at start and kept until exit.
//
// Lock discipline: every store command but banco_abrir/banco_apagar holds `banco` for its whole run;
// `conta` is held only while the id is copied or replaced and no other lock is taken meanwhile.
// The only nesting is `banco` then the provisional media registry's lock (midia_faxina).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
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

struct Estado {
  Estado();
  ~Estado();
  Estado(const Estado&) = delete;
  Estado& operator=(const Estado&) = delete;

  Trancado<std::unique_ptr<banco::Conexao>> banco;
  Trancado<std::optional<std::string>> conta;

  // A copy of the open account id (held only for the copy).
  std::optional<std::string> conta_aberta() { return *conta.travar(); }
};

}  // namespace quorla
