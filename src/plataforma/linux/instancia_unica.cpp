#include "plataforma/linux/instancia_unica.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

#include "plataforma/linux/configuracao.h"

namespace quorla::plataforma {
namespace {

// The hand-over: "QRL1", the argument count, each argument and then the working folder as a 32-bit length
// and its bytes (lengths little-endian); the first instance answers one byte.
constexpr char magica[4] = {'Q', 'R', 'L', '1'};
constexpr uint32_t maximo_da_mensagem = 1u << 20;
constexpr char confirmacao = 'k';

std::string texto_do_erro(int e) { return std::generic_category().message(e); }

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int soltar() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

Resultado<sockaddr_un> endereco(const std::filesystem::path& caminho) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string s = caminho.string();
  if (s.size() >= sizeof a.sun_path) return falha(texto_do_erro(ENAMETOOLONG));
  std::memcpy(a.sun_path, s.c_str(), s.size() + 1);
  return a;
}

void somar_u32(std::string& m, uint32_t v) {
  for (int i = 0; i < 4; ++i) m += static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool escrever_tudo(int fd, const std::string& m) {
  size_t feito = 0;
  while (feito < m.size()) {
    ssize_t n = ::send(fd, m.data() + feito, m.size() - feito, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    feito += static_cast<size_t>(n);
  }
  return true;
}

bool ler_tudo(int fd, char* destino, size_t tamanho) {
  size_t lido = 0;
  while (lido < tamanho) {
    ssize_t n = ::recv(fd, destino + lido, tamanho - lido, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    lido += static_cast<size_t>(n);
  }
  return true;
}

bool ler_u32(int fd, uint32_t& v) {
  unsigned char b[4];
  if (!ler_tudo(fd, reinterpret_cast<char*>(b), 4)) return false;
  v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return true;
}

bool ler_texto(int fd, uint32_t& restante, std::string& s) {
  uint32_t n;
  if (!ler_u32(fd, n) || n > restante) return false;
  restante -= n;
  s.resize(n);
  return ler_tudo(fd, s.data(), n);
}

// Sends the hand-over to the running instance; it may still be starting, so connecting is retried briefly.
Feito entregar(const std::filesystem::path& caminho, const std::vector<std::string>& argumentos,
               const std::string& pasta) {
  auto a = endereco(caminho);
  if (!a) return a.falha();
  std::string m(magica, sizeof magica);
  somar_u32(m, static_cast<uint32_t>(argumentos.size()));
  for (const auto& s : argumentos) {
    somar_u32(m, static_cast<uint32_t>(s.size()));
    m += s;
  }
  somar_u32(m, static_cast<uint32_t>(pasta.size()));
  m += pasta;

  int ultimo_erro = 0;
  for (int tentativa = 0; tentativa < 50; ++tentativa) {
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return falha(texto_do_erro(errno));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*a), sizeof *a) == 0) {
      timeval espera{5, 0};
      setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
      char resposta = 0;
      if (escrever_tudo(fd.get(), m) && ler_tudo(fd.get(), &resposta, 1) && resposta == confirmacao) return feito();
      ultimo_erro = errno ? errno : EPROTO;
    } else {
      ultimo_erro = errno;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return falha(texto_do_erro(ultimo_erro));
}

}  // namespace

InstanciaUnica::InstanciaUnica(std::filesystem::path socket) : socket_(std::move(socket)) {}

InstanciaUnica::~InstanciaUnica() {
  if (fonte_) g_source_remove(fonte_);
  if (escuta_ >= 0) {
    ::close(escuta_);
    ::unlink(socket_.c_str());
  }
  if (trava_ >= 0) ::close(trava_);  // releases the lock
}

std::filesystem::path InstanciaUnica::socket_padrao() {
  const char* xdg = g_getenv("XDG_RUNTIME_DIR");
  std::filesystem::path pasta = xdg && *xdg ? xdg : g_get_user_runtime_dir();
  return pasta / (std::string(id_do_app) + ".sock");
}

Resultado<InstanciaUnica::Papel> InstanciaUnica::iniciar(const std::vector<std::string>& argumentos,
                                                          const std::string& pasta_de_trabalho,
                                                          AoAbrirOutra ao_abrir_outra) {
  const auto caminho_da_trava = socket_.string() + ".lock";
  // CLOEXEC everywhere: a child (the web view's processes) must not inherit the lock or the socket.
  Fd trava(::open(caminho_da_trava.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (trava.get() < 0) return falha(texto_do_erro(errno));
  if (::flock(trava.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return falha(texto_do_erro(errno));
    QUORLA_TENTAR(entregar(socket_, argumentos, pasta_de_trabalho));
    return Papel::segunda;
  }

  auto a = endereco(socket_);
  if (!a) return a.falha();
  ::unlink(socket_.c_str());  // left by an instance that crashed: the lock says nobody listens
  Fd escuta(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (escuta.get() < 0) return falha(texto_do_erro(errno));
  const mode_t antes = ::umask(0077);
  const int ligado = ::bind(escuta.get(), reinterpret_cast<const sockaddr*>(&*a), sizeof *a);
  const int erro_bind = errno;
  ::umask(antes);
  if (ligado != 0) return falha(texto_do_erro(erro_bind));
  if (::listen(escuta.get(), 8) != 0) return falha(texto_do_erro(errno));

  trava_ = trava.soltar();
  escuta_ = escuta.soltar();
  ao_abrir_outra_ = std::move(ao_abrir_outra);
  fonte_ = g_unix_fd_add(
      escuta_, G_IO_IN,
      +[](gint, GIOCondition, gpointer eu) -> gboolean {
        static_cast<InstanciaUnica*>(eu)->atender();
        return G_SOURCE_CONTINUE;
      },
      this);
  return Papel::primeira;
}

void InstanciaUnica::atender() {
  Fd cliente(::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC));
  if (cliente.get() < 0) return;
  // The peer wrote its whole message before waiting; a stalled peer cannot hold the main thread for long.
  timeval espera{2, 0};
  setsockopt(cliente.get(), SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
  char m[4];
  uint32_t quantos = 0;
  if (!ler_tudo(cliente.get(), m, 4) || std::memcmp(m, magica, 4) != 0 || !ler_u32(cliente.get(), quantos)) return;
  uint32_t restante = maximo_da_mensagem;
  if (quantos > restante / 4) return;
  std::vector<std::string> argumentos(quantos);
  for (auto& s : argumentos) {
    if (!ler_texto(cliente.get(), restante, s)) return;
  }
  std::string pasta;
  if (!ler_texto(cliente.get(), restante, pasta)) return;
  escrever_tudo(cliente.get(), std::string(1, confirmacao));
  if (ao_abrir_outra_) ao_abrir_outra_(std::move(argumentos), std::move(pasta));
}

}  // namespace quorla::plataforma
