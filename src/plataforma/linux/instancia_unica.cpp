/*
 * Decides by a file lock whether this process is the first, then either serves later launches or
 * hands its own over. iniciar() takes the lock before it touches the socket file; when the lock is
 * taken, entregar() sends the message with blocking calls and waits for the answer. On the first
 * instance, atender() accepts each launch into a Conexao, whose main loop sources collect bytes
 * until completa() can parse them all. Each connection ends through encerrar() or the owner's
 * destructor, which destroys it together with its sources.
 */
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
#include <algorithm>
#include <system_error>
#include <thread>

#include "plataforma/linux/configuracao.h"

namespace quorla::plataforma {
namespace {

// The hand-over: "QRL1", the argument count, each argument and then the working folder as a 32-bit length
// and its bytes (lengths little-endian); the first instance answers one byte.
constexpr char magica[4] = {'Q', 'R', 'L', '1'};
// Bounds two things: the summed text lengths in completa() and, with a small margin, the raw bytes
// kept per connection.
constexpr uint32_t maximo_da_mensagem = 1u << 20;
constexpr char confirmacao = 'k';
// A launch writes its whole message at once; one that takes longer than this is dropped.
constexpr unsigned espera_da_conexao_s = 5;
// Limits how much unfinished launches can hold in memory; a launch beyond it is closed at once and
// tries again by itself.
constexpr size_t conexoes_maximas = 16;

std::string texto_do_erro(int e) { return std::generic_category().message(e); }

// Sole owner of a descriptor, so each early return closes it. After soltar() the caller must close
// it.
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

// The path must fit with its final zero. A longer one is refused, since a cut path would name a
// different socket.
Resultado<sockaddr_un> endereco(const std::filesystem::path& caminho) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string s = caminho.string();
  if (s.size() >= sizeof a.sun_path) return falha(texto_do_erro(ENAMETOOLONG));
  std::memcpy(a.sun_path, s.c_str(), s.size() + 1);
  return a;
}

// Lowest byte first, whatever the machine's order: 258 is appended as 02 01 00 00.
void somar_u32(std::string& m, uint32_t v) {
  for (int i = 0; i < 4; ++i) m += static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool escrever_tudo(int fd, const std::string& m) {
  size_t feito = 0;
  while (feito < m.size()) {
    // send may take only part of the message, hence the loop. MSG_NOSIGNAL turns a closed peer
    // into an error return instead of a SIGPIPE that would end the process.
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
    // Zero means the peer closed before everything came, which is as much a failure here as an
    // error.
    if (n <= 0) return false;
    lido += static_cast<size_t>(n);
  }
  return true;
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
  // Fifty tries 100 ms apart cover about 5 s of refused connections. Each try opens a new socket
  // and sends the message from its start, because the other side discards whatever a broken
  // connection had delivered.
  for (int tentativa = 0; tentativa < 50; ++tentativa) {
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return falha(texto_do_erro(errno));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*a), sizeof *a) == 0) {
      timeval espera{5, 0};
      // Without this limit, a first instance that accepts but never answers would block this
      // launch forever.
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

// One launch's connection, read as its bytes arrive: the main loop never waits on it, and one that stays
// silent or stops halfway is dropped after a while.
struct InstanciaUnica::Conexao {
  InstanciaUnica* dono;
  Fd fd;
  std::string recebido;
  // GLib source ids, 0 when there is none. A callback that is about to return G_SOURCE_REMOVE must
  // zero its own id before the connection is destroyed, or the destructor would remove the source
  // as well.
  unsigned leitura = 0, prazo = 0;

  Conexao(InstanciaUnica* d, int f) : dono(d), fd(f) {}
  ~Conexao() {
    if (leitura) g_source_remove(leitura);
    if (prazo) g_source_remove(prazo);
  }

  // The whole hand-over once it is in: true and filled; false while more is due; `invalida` when it cannot be.
  bool completa(std::vector<std::string>& argumentos, std::string& pasta, bool& invalida) const {
    // Each call parses again from the first byte, so a message arriving in pieces needs no saved
    // parser state; p is how far this pass has got.
    size_t p = 0;
    auto u32 = [&](uint32_t& v) {
      if (recebido.size() - p < 4) return false;
      const auto* b = reinterpret_cast<const unsigned char*>(recebido.data() + p);
      v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
      p += 4;
      return true;
    };
    // Budget shared by all arguments and the folder, so many modest texts cannot add up to more
    // than one large one.
    uint32_t restante = maximo_da_mensagem;
    auto texto = [&](std::string& t) {
      uint32_t n;
      if (!u32(n)) return false;
      // Checked before asking whether the bytes are in: an excessive length is refused at once
      // instead of being waited for.
      if (n > restante) return invalida = true, false;
      restante -= n;
      if (recebido.size() - p < n) return false;
      t.assign(recebido, p, n);
      p += n;
      return true;
    };
    // Compares only what has arrived: "QR" passes and waits for more, "QX" is invalid already.
    const size_t m = std::min(recebido.size(), sizeof magica);
    if (std::memcmp(recebido.data(), magica, m) != 0) return invalida = true, false;
    if (m < sizeof magica) return false;
    p = sizeof magica;
    uint32_t quantos;
    if (!u32(quantos)) return false;
    // Each argument takes at least its 4 length bytes, so more than 1048576 / 4 = 262144 cannot be
    // valid. The check comes before the vector is sized from a number the sender chose.
    if (quantos > restante / 4) return invalida = true, false;
    argumentos.assign(quantos, {});
    for (auto& a : argumentos)
      if (!texto(a)) return false;
    return texto(pasta);
  }
};

InstanciaUnica::InstanciaUnica(std::filesystem::path socket) : socket_(std::move(socket)) {}

InstanciaUnica::~InstanciaUnica() {
  // Goes first because the connections' sources hold plain pointers to them and, through dono, to
  // this object.
  conexoes_.clear();
  if (fonte_) g_source_remove(fonte_);
  // Set only on the first instance, so a second one never deletes the running one's socket. The
  // file is removed while the lock is still held; otherwise a successor could already have bound
  // its own there.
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
  // LOCK_NB makes a taken lock return EWOULDBLOCK at once, which is how a second launch recognises
  // itself.
  if (::flock(trava.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return falha(texto_do_erro(errno));
    QUORLA_TENTAR(entregar(socket_, argumentos, pasta_de_trabalho));
    return Papel::segunda;
  }

  auto a = endereco(socket_);
  if (!a) return a.falha();
  ::unlink(socket_.c_str());  // left by an instance that crashed: the lock says nobody listens
  // Non-blocking, so accept cannot stall the main loop when a launch has already gone away.
  Fd escuta(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (escuta.get() < 0) return falha(texto_do_erro(errno));
  // bind creates the file with the umask applied, so this leaves access to the owner alone. The
  // umask belongs to the whole process and is put back right after; errno is saved first because
  // later calls may change it.
  const mode_t antes = ::umask(0077);
  const int ligado = ::bind(escuta.get(), reinterpret_cast<const sockaddr*>(&*a), sizeof *a);
  const int erro_bind = errno;
  ::umask(antes);
  if (ligado != 0) return falha(texto_do_erro(erro_bind));
  if (::listen(escuta.get(), 8) != 0) return falha(texto_do_erro(errno));

  // No step fails from here on. Until now the Fd objects owned both descriptors, and the
  // destructor takes over that duty.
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

// Destroys the connection, its descriptor and its remaining sources; the caller must not use c
// afterwards.
void InstanciaUnica::encerrar(Conexao* c) {
  for (auto it = conexoes_.begin(); it != conexoes_.end(); ++it) {
    if (it->get() == c) {
      conexoes_.erase(it);
      return;
    }
  }
}

void InstanciaUnica::atender() {
  // Takes one launch per wake-up. Others still queued keep the socket readable, so the source
  // fires again.
  int fd = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  if (conexoes_.size() >= conexoes_maximas) {
    ::close(fd);
    return;
  }
  auto c = std::make_unique<Conexao>(this, fd);
  Conexao* eu = c.get();
  eu->leitura = g_unix_fd_add(
      fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      +[](gint, GIOCondition, gpointer d) -> gboolean {
        auto* c = static_cast<Conexao*>(d);
        char b[4096];
        for (;;) {
          ssize_t n = ::recv(c->fd.get(), b, sizeof b, 0);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
          // Zero bytes means the launch closed before completing. The extra 64 bytes hold the
          // magic, the count and 14 lengths: 4 + 4 + 14 * 4 = 64.
          if (n <= 0 || c->recebido.size() + static_cast<size_t>(n) > maximo_da_mensagem + 64) break;
          c->recebido.append(b, static_cast<size_t>(n));
          std::vector<std::string> argumentos;
          std::string pasta;
          bool invalida = false;
          if (c->completa(argumentos, pasta, invalida)) {
            // A full socket buffer for one byte is not possible; should it fail, the launch retries.
            ::send(c->fd.get(), &confirmacao, 1, MSG_NOSIGNAL);
            auto* dono = c->dono;
            // The callback is copied and the connection destroyed before the call, so whatever the
            // callback does finds this launch already finished. The arguments and folder are
            // locals and outlive c.
            auto ao = dono->ao_abrir_outra_;
            c->leitura = 0;
            dono->encerrar(c);
            if (ao) ao(std::move(argumentos), std::move(pasta));
            return G_SOURCE_REMOVE;
          }
          if (invalida) break;
        }
        c->leitura = 0;
        c->dono->encerrar(c);
        return G_SOURCE_REMOVE;
      },
      eu);
  // Counts from the accept, not from the last byte, so a slow trickle does not extend it.
  eu->prazo = g_timeout_add_seconds(
      espera_da_conexao_s,
      +[](gpointer d) -> gboolean {
        auto* c = static_cast<Conexao*>(d);
        c->prazo = 0;
        c->dono->encerrar(c);
        return G_SOURCE_REMOVE;
      },
      eu);
  conexoes_.push_back(std::move(c));
}

}  // namespace quorla::plataforma
