// The HTTP fetch bridge of the page: requests the page starts by URL, method, headers and body, whose answer
// (any status) is read in pieces, each step cancellable. Only URLs within the grant's scope are sent, and each
// redirect is checked against the scope again before it is followed. Cookies are kept in one in-memory store
// shared by all requests of the process.
//
// Threading: every method may be called from any thread; the transfers run on one engine thread, which keeps
// connections for reuse, and the callbacks run there or on the caller's thread (the caller hops to the main
// thread). A body is read whole, or in pieces of up to 1 MiB while a larger one arrives.
//
// Redirects follow a browser's fetch: none from HTTPS to HTTP, and the page's Authorization and Cookie headers
// are dropped once a redirect leaves the origin the page named. What waits for the page to read is capped
// (the transfer pauses), and an answer that stops arriving fails after `Limites::tempo_parado`.
//
// A connection that may be dead never holds a request for long: every connection has TCP keep-alive and a
// connect time-out of a few seconds; a request marked safe to repeat whose reused connection dies before any
// answer is sent once more on a new one; and `renovar_conexoes` (the channel dropped, the network changed, the
// computer woke up) closes every connection, sending the requests in flight again on new ones.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/resultado.h"

namespace quorla::plataforma {

class PonteHttp {
 public:
  struct Inicio {
    std::string metodo;
    std::string url;
    std::vector<std::pair<std::string, std::string>> cabecalhos;
    std::optional<std::string> corpo;
    // Sending it twice does no harm (an idempotent method, or a call the service recognises again).
    bool repetivel = false;
  };
  struct Cabecalhos {
    long status = 0;
    std::vector<std::pair<std::string, std::string>> cabecalhos;
    std::string url;  // after redirects
  };
  struct Pedaco {
    std::string bytes;
    bool fim = false;
  };

  struct Limites {
    size_t fila_maxima = size_t(8) << 20;  // body bytes held for the page before the transfer pauses
    std::chrono::seconds tempo_parado{30};  // no byte for this long: the transfer fails
  };

  explicit PonteHttp(std::vector<std::string> escopo);
  PonteHttp(std::vector<std::string> escopo, Limites limites);
  ~PonteHttp();
  PonteHttp(const PonteHttp&) = delete;
  PonteHttp& operator=(const PonteHttp&) = delete;

  // Registers a request (nothing is sent yet); refuses a URL outside the scope.
  Resultado<uint64_t> iniciar(Inicio inicio);
  // Sends it at once, ahead of `enviar`, which then answers what came meanwhile: the page's thread may be busy
  // between the two, and the answer need not wait for it to go out.
  void comecar(uint64_t id);
  // Sends it (unless it was started); answers once the final headers are in, or the failure.
  void enviar(uint64_t id, std::function<void(Resultado<Cabecalhos>)> pronto);
  // The next piece of the body (empty and `fim` at the end), or the failure; may be asked before the headers
  // are in. The request is forgotten once a reader was told its end, or when its send failed.
  void ler(uint64_t id, std::function<void(Resultado<Pedaco>)> pronto);
  // Aborts the transfer (before or after the headers) and forgets the request.
  void cancelar(uint64_t id);
  // Closes every connection, idle or busy. A request in flight whose answer has not begun is sent again on a
  // new connection when it is safe to repeat, and fails otherwise; an answer already being read fails.
  void renovar_conexoes();

 private:
  struct Transferencia;
  std::shared_ptr<Transferencia> achar(uint64_t id);

  std::vector<std::string> escopo_;
  Limites limites_;
  struct Compartilhado;
  std::unique_ptr<Compartilhado> compartilhado_;
  std::mutex mutex_;
  uint64_t proximo_ = 1;
  std::map<uint64_t, std::shared_ptr<Transferencia>> pedidos_;
  struct Motor;
  std::unique_ptr<Motor> motor_;  // after what it uses: built last, stopped first
};

}  // namespace quorla::plataforma
