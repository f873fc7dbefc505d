/*
 * Runs a small HTTP/1.1 server on the loopback address. One thread accepts connections and gives
 * each its own thread, which reads a single request, records it, runs the route registered for its
 * path (404 without one), writes the answer and closes. An answer can be held after a number of
 * bytes until liberar, or cut short, which lets a test observe a transfer halfway. Routes,
 * recorded requests, open descriptors and the hold state share mutex_; cv_ wakes both the held
 * answers and the test waiting for them.
 */
#include "apoio/servidor_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/http.h"

namespace quorla::testes {
namespace {

std::string minusculas(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string aparar(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

bool enviar_tudo(int fd, std::string_view dados) {
  while (!dados.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could end
    // the whole test process.
    ssize_t n = ::send(fd, dados.data(), dados.size(), MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    // send may take less than it was given, so the loop goes on with the rest.
    dados.remove_prefix(size_t(n));
  }
  return true;
}

// Buffered reading of one connection.
class Leitor {
 public:
  explicit Leitor(int fd) : fd_(fd) {}

  // Reads up to and including `fim`; false when the connection ends first.
  bool ate(std::string_view fim, std::string& saida) {
    for (;;) {
      auto pos = buffer_.find(fim);
      if (pos != std::string::npos) {
        saida = buffer_.substr(0, pos + fim.size());
        // Bytes after `fim` stay in the buffer: the start of a body often arrives together with
        // the headers.
        buffer_.erase(0, pos + fim.size());
        return true;
      }
      if (!encher()) return false;
    }
  }
  // Appends to `saida`, unlike ate, which replaces it; successive chunks therefore build up one
  // body.
  bool exatos(size_t n, std::string& saida) {
    while (buffer_.size() < n)
      if (!encher()) return false;
    saida.append(buffer_, 0, n);
    buffer_.erase(0, n);
    return true;
  }

 private:
  bool encher() {
    char bloco[65536];
    for (;;) {
      ssize_t n = ::recv(fd_, bloco, sizeof bloco, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      buffer_.append(bloco, size_t(n));
      return true;
    }
  }
  int fd_;
  std::string buffer_;
};

}  // namespace

ServidorHttp::ServidorHttp() {
  escuta_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (escuta_ < 0) throw std::runtime_error("socket falhou");
  int sim = 1;
  ::setsockopt(escuta_, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free one, read back below with getsockname, so servers running
  // in parallel don't collide.
  endereco.sin_port = 0;
  if (::bind(escuta_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 || ::listen(escuta_, 64) != 0) {
    ::close(escuta_);
    throw std::runtime_error("bind/listen falhou");
  }
  socklen_t tamanho = sizeof endereco;
  ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
  porta_ = ntohs(endereco.sin_port);
  // Started last, when the socket already listens and porta_ is set.
  aceitador_ = std::thread([this] { aceitar(); });
}

// The order matters: the flag is set before accept is woken, and the accepting thread is joined
// before its socket is closed, so no connection can be added afterwards. Then held answers are
// released and blocked reads and writes are broken off, so that the connection threads can end.
ServidorHttp::~ServidorHttp() {
  parar_ = true;
  ::shutdown(escuta_, SHUT_RDWR);  // wakes accept()
  aceitador_.join();
  ::close(escuta_);
  std::vector<std::thread> conexoes;
  {
    std::lock_guard g(mutex_);
    liberado_ = true;
    for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
    // Taken out under the lock but joined outside it, because atender needs mutex_ to finish and
    // would deadlock.
    conexoes.swap(conexoes_);
  }
  cv_.notify_all();
  for (auto& t : conexoes) t.join();
}

void ServidorHttp::rota(std::string caminho, Rota rota) {
  std::lock_guard g(mutex_);
  rotas_[std::move(caminho)] = std::move(rota);
}

void ServidorHttp::servir(std::string caminho, Resposta resposta) {
  // The route keeps its own copy of the answer and gives it to each request.
  rota(std::move(caminho), [resposta](const Pedido&) { return resposta; });
}

std::string ServidorHttp::url(std::string_view alvo) const {
  return "http://127.0.0.1:" + std::to_string(porta_) + std::string(alvo);
}

std::vector<ServidorHttp::Pedido> ServidorHttp::pedidos() const {
  std::lock_guard g(mutex_);
  return pedidos_;
}

size_t ServidorHttp::total_de_pedidos() const {
  std::lock_guard g(mutex_);
  return pedidos_.size();
}

// Waits until at least n answers are held at the same moment; false when the limit passes first.
bool ServidorHttp::esperar_segurados(int n, std::chrono::milliseconds limite) {
  std::unique_lock g(mutex_);
  return cv_.wait_for(g, limite, [&] { return segurados_ >= n; });
}

void ServidorHttp::liberar() {
  {
    std::lock_guard g(mutex_);
    // The flag stays set, so a later hold passes straight through.
    liberado_ = true;
  }
  cv_.notify_all();
}

// Counts itself as held and notifies, which is what esperar_segurados waits for. False means the
// server is stopping and the answer must be abandoned.
bool ServidorHttp::esperar_liberacao() {
  std::unique_lock g(mutex_);
  ++segurados_;
  cv_.notify_all();
  cv_.wait(g, [&] { return liberado_ || parar_.load(); });
  --segurados_;
  return !parar_.load();
}

void ServidorHttp::aceitar() {
  while (!parar_) {
    int fd = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    int sim = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
    std::lock_guard g(mutex_);
    // A connection accepted during shutdown is closed without getting a thread.
    if (parar_) {
      ::close(fd);
      return;
    }
    // Registered before its thread starts, so atender always finds the descriptor to remove.
    fds_.push_back(fd);
    conexoes_.emplace_back([this, fd] { atender(fd); });
  }
}

void ServidorHttp::atender(int fd) {
  Leitor leitor(fd);
  std::string cabeca;
  if (leitor.ate("\r\n\r\n", cabeca)) {
    Pedido p;
    // Request line: METHOD SP target SP version.
    auto fim_linha = cabeca.find("\r\n");
    std::string linha = cabeca.substr(0, fim_linha);
    // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10: the target is "/a?x=1" and the path,
    // which selects the route, is "/a".
    auto e1 = linha.find(' ');
    auto e2 = linha.find(' ', e1 + 1);
    p.metodo = linha.substr(0, e1);
    p.alvo = linha.substr(e1 + 1, e2 - e1 - 1);
    p.caminho = p.alvo.substr(0, p.alvo.find('?'));
    size_t pos = fim_linha + 2;
    while (pos < cabeca.size()) {
      auto fim = cabeca.find("\r\n", pos);
      if (fim == std::string::npos || fim == pos) break;
      std::string h = cabeca.substr(pos, fim - pos);
      auto dp = h.find(':');
      // Names are stored in lower case to make lookups case-insensitive; a repeated header keeps
      // its last value.
      if (dp != std::string::npos) p.cabecalhos[minusculas(aparar(h.substr(0, dp)))] = aparar(h.substr(dp + 1));
      pos = fim + 2;
    }
    bool ok = true;
    // Such a client may hold back its body until this interim answer arrives, so it must go out
    // before the body is read.
    if (auto* e = p.cabecalho("expect"); e && minusculas(*e) == "100-continue")
      ok = enviar_tudo(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    if (auto* te = p.cabecalho("transfer-encoding"); ok && te && minusculas(*te).find("chunked") != std::string::npos) {
      for (;;) {
        std::string tamanho;
        if (!leitor.ate("\r\n", tamanho)) {
          ok = false;
          break;
        }
        // The size is hexadecimal and parsing stops at the line break: "1a" means 26 bytes.
        size_t n = std::stoul(tamanho, nullptr, 16);
        std::string resto;
        if (n == 0) {
          ok = leitor.ate("\r\n", resto);  // no trailers are sent by our clients
          break;
        }
        // The two extra bytes are the line break that closes each chunk; they don't belong to the
        // body.
        if (!leitor.exatos(n, p.corpo) || !leitor.exatos(2, resto)) {
          ok = false;
          break;
        }
      }
    } else if (auto* cl = p.cabecalho("content-length"); ok && cl) {
      ok = leitor.exatos(std::stoull(*cl), p.corpo);
    }
    if (ok) {
      Rota rota;
      {
        std::lock_guard g(mutex_);
        // Recorded before the route runs, so a test already sees the request while its answer is
        // held. The route is copied out to run without the lock, and may therefore call methods
        // that take it.
        pedidos_.push_back(p);
        auto it = rotas_.find(p.caminho);
        if (it != rotas_.end()) rota = it->second;
      }
      int agora = ++em_andamento_;
      int maximo = maximo_em_andamento_.load();
      // Raises the maximum without a lock: a failed exchange reloads maximo, and the loop ends
      // once another thread has stored a value at least as high.
      while (agora > maximo && !maximo_em_andamento_.compare_exchange_weak(maximo, agora)) {
      }
      Resposta r = rota ? rota(p) : Resposta::texto(404, "não encontrado");
      // Ensures a single decrement: enviar may call `fim` more than once, or not at all when the
      // answer is cut or the connection fails.
      bool contado = true;
      enviar(fd, p, r, [&] {
        if (std::exchange(contado, false)) --em_andamento_;
      });
      if (contado) --em_andamento_;
    }
  }
  // Held through the close, so the destructor can't shut down a descriptor number that has already
  // been reused.
  std::lock_guard g(mutex_);
  fds_.erase(std::remove(fds_.begin(), fds_.end(), fd), fds_.end());
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

// `fim` runs just before the answer's last byte is written (or once the answer is all written, when its length
// is not known): from that byte on the client may start its next request, which must not overlap this one in
// em_andamento.
void ServidorHttp::enviar(int fd, const Pedido& pedido, const Resposta& r, const std::function<void()>& fim) {
  const std::string& corpo = r.corpo_compartilhado ? *r.corpo_compartilhado : r.corpo;
  // A generated body may have no known length; then no Content-Length is sent and closing the
  // connection marks its end.
  std::optional<uint64_t> tamanho = r.gerar ? r.tamanho : std::optional<uint64_t>(corpo.size());
  std::string frase = r.frase.empty() ? std::string(http::frase_do_status(r.status)) : r.frase;
  std::string cabeca = "HTTP/1.1 " + std::to_string(r.status) + " " + frase + "\r\n";
  for (const auto& [nome, valor] : r.cabecalhos) cabeca += nome + ": " + valor + "\r\n";
  if (tamanho) cabeca += "Content-Length: " + std::to_string(*tamanho) + "\r\n";
  cabeca += "Connection: close\r\n\r\n";
  if (pedido.metodo == "HEAD" || tamanho == 0u) fim();
  if (!enviar_tudo(fd, cabeca) || pedido.metodo == "HEAD") return;

  // Body bytes pass through here so that cutting and holding apply to every kind of body.
  uint64_t enviados = 0;
  bool segurou = false;
  // Splits a piece at the hold and cut points. With a hold at 4, a cut at 10 and a 16-byte piece,
  // it sends 4 bytes, waits, sends 6 more and returns false. With both at the same point the cut
  // wins. False tells the producer to stop.
  Escrever escrever = [&](std::string_view pedaco) -> bool {
    while (!pedaco.empty()) {
      uint64_t ate = UINT64_MAX;
      if (r.cortar_apos) ate = std::min(ate, *r.cortar_apos);
      if (r.segurar_apos && !segurou) ate = std::min(ate, *r.segurar_apos);
      if (enviados >= ate) {
        if (r.cortar_apos && enviados >= *r.cortar_apos) return false;
        segurou = true;
        if (!esperar_liberacao()) return false;
        continue;
      }
      size_t n = size_t(std::min<uint64_t>(pedaco.size(), ate - enviados));
      if (tamanho && enviados + n >= *tamanho) fim();
      if (!enviar_tudo(fd, pedaco.substr(0, n))) return false;
      enviados += n;
      pedaco.remove_prefix(n);
    }
    return true;
  };
  if (r.gerar) {
    r.gerar(escrever);
  } else {
    constexpr size_t bloco = 1 << 20;
    for (size_t i = 0; i < corpo.size(); i += bloco)
      if (!escrever(std::string_view(corpo).substr(i, bloco))) return;
  }
  // A hold placed at the very end (or on an empty body) still waits.
  if (r.segurar_apos && !segurou && enviados >= *r.segurar_apos && !(r.cortar_apos && enviados >= *r.cortar_apos))
    esperar_liberacao();
}

}  // namespace quorla::testes
