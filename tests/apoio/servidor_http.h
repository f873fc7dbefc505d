// A small real HTTP/1.1 server for tests, listening on 127.0.0.1 at an ephemeral port.
//
// Routes are matched by exact path (the query is not part of it); a path without a route answers 404.
// Every request is recorded (method, target, headers, body) and answered on its own thread, with
// "Connection: close". An answer can have any status and headers, a body given whole, shared (large bodies
// are not copied per request) or produced in pieces, can be cut short (the connection closes before the
// announced length), and can be held open after a first part until `liberar()` or the server's end.
//
// Thread safety: all members may be called from any thread while the server runs; handlers run on the
// connection threads, possibly several at once. The destructor releases held answers, closes every
// connection and joins all threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quorla::testes {

class ServidorHttp {
 public:
  struct Pedido {
    std::string metodo;
    std::string alvo;     // as sent: path and query
    std::string caminho;  // the path alone
    std::map<std::string, std::string> cabecalhos;  // names in lower case
    std::string corpo;    // after de-chunking

    const std::string* cabecalho(const std::string& nome_minusculo) const {
      auto it = cabecalhos.find(nome_minusculo);
      return it == cabecalhos.end() ? nullptr : &it->second;
    }
  };

  // Writes one piece of a produced body; false when the client has gone.
  using Escrever = std::function<bool(std::string_view)>;

  struct Resposta {
    int status = 200;
    std::string frase;  // reason phrase; empty: the standard one
    std::vector<std::pair<std::string, std::string>> cabecalhos;
    std::string corpo;
    std::shared_ptr<const std::string> corpo_compartilhado;  // used instead of `corpo` when set
    // Produces the body in pieces (used instead of the two above); `tamanho` then gives Content-Length
    // (none: the body ends when the connection closes).
    std::function<void(const Escrever&)> gerar;
    std::optional<uint64_t> tamanho;
    // Send only this many body bytes, then close (Content-Length still announces the whole body).
    std::optional<uint64_t> cortar_apos;
    // Send this many body bytes, then wait for liberar() before sending the rest.
    std::optional<uint64_t> segurar_apos;

    static Resposta texto(int status, std::string corpo, std::string tipo = "text/plain") {
      Resposta r;
      r.status = status;
      r.corpo = std::move(corpo);
      r.cabecalhos.push_back({"Content-Type", std::move(tipo)});
      return r;
    }
    static Resposta redirecionar(int status, std::string destino) {
      Resposta r;
      r.status = status;
      r.cabecalhos.push_back({"Location", std::move(destino)});
      return r;
    }
  };

  using Rota = std::function<Resposta(const Pedido&)>;

  ServidorHttp();
  ~ServidorHttp();
  ServidorHttp(const ServidorHttp&) = delete;
  ServidorHttp& operator=(const ServidorHttp&) = delete;

  // Sets (or replaces) the handler of one exact path, such as "/pacote".
  void rota(std::string caminho, Rota rota);
  // Serves a fixed answer at a path.
  void servir(std::string caminho, Resposta resposta);

  uint16_t porta() const { return porta_; }
  // "http://127.0.0.1:<porta>" followed by `alvo` (which starts with "/").
  std::string url(std::string_view alvo) const;

  // Every request received so far, in arrival order.
  std::vector<Pedido> pedidos() const;
  size_t total_de_pedidos() const;

  // Requests whose answer has not reached its last byte yet, and the most there were at once.
  int em_andamento() const { return em_andamento_.load(); }
  int maximo_em_andamento() const { return maximo_em_andamento_.load(); }
  // Waits until at least `n` answers are held open by segurar_apos; false on time-out.
  bool esperar_segurados(int n, std::chrono::milliseconds limite = std::chrono::seconds(10));
  // Lets every held answer, and those held later, go on.
  void liberar();

 private:
  void aceitar();
  void atender(int fd);
  void enviar(int fd, const Pedido& pedido, const Resposta& r, const std::function<void()>& fim);
  bool esperar_liberacao();

  int escuta_ = -1;
  uint16_t porta_ = 0;
  std::atomic<bool> parar_{false};
  std::thread aceitador_;

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::map<std::string, Rota> rotas_;
  std::vector<Pedido> pedidos_;
  std::vector<std::thread> conexoes_;
  std::vector<int> fds_;
  bool liberado_ = false;
  int segurados_ = 0;

  std::atomic<int> em_andamento_{0};
  std::atomic<int> maximo_em_andamento_{0};
};

}  // namespace quorla::testes
