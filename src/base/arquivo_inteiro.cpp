/*
 * Reads, writes, copies and renames whole files through POSIX calls, with a Descritor owning each
 * open descriptor and closing it on every way out. The openers all go through abrir_comum, and
 * system errors come back as failures carrying the message of the errno value. Writers loop until
 * all bytes are taken, and gravar_arquivo_inteiro ends with fechar so that an error at close is
 * reported too.
 */
#include "base/arquivo_inteiro.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace quorla {
namespace {

Falha falha_do_sistema(int erro) { return falha(std::generic_category().message(erro)); }

// Opens non-blocking, so that a FIFO answers at once (a reader without writer, or ENXIO for a writer
// without reader), refuses anything but a regular file, then goes back to blocking calls. Answers 0 or the
// error number.
int abrir_comum(const std::filesystem::path& caminho, int flags, Descritor& saida) {
  Descritor fd(::open(caminho.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0644));
  // The errno value is copied into the result before fd's destructor runs, so the close there
  // cannot overwrite it.
  if (fd.get() < 0) return errno;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  const int atuais = ::fcntl(fd.get(), F_GETFL);
  if (atuais < 0 || ::fcntl(fd.get(), F_SETFL, atuais & ~O_NONBLOCK) != 0) return errno;
  // Handed over only after every check has passed: on an error saida keeps what it held.
  saida = std::move(fd);
  return 0;
}

Resultado<Descritor> abrir(const std::filesystem::path& caminho, int flags) {
  Descritor fd;
  if (int erro = abrir_comum(caminho, flags, fd); erro != 0) return falha_do_sistema(erro);
  return fd;
}

}  // namespace

Descritor::~Descritor() {
  if (fd_ >= 0) ::close(fd_);
}

Descritor& Descritor::operator=(Descritor&& outro) noexcept {
  // Without this test a self-move would close the descriptor it is meant to keep.
  if (this != &outro) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(outro.fd_, -1);
  }
  return *this;
}

Feito Descritor::fechar() {
  // fd_ becomes -1 before the result is known, so the destructor does not close the same number
  // again even when close fails.
  const int r = ::close(std::exchange(fd_, -1));
  if (r != 0) return falha_do_sistema(errno);
  return feito();
}

Resultado<Descritor> abrir_para_ler(const std::filesystem::path& caminho) { return abrir(caminho, O_RDONLY); }

Resultado<Descritor> abrir_para_gravar(const std::filesystem::path& caminho) {
  // O_TRUNC empties an existing file at open, so a write that fails later leaves it empty or
  // partial, not with its old content.
  return abrir(caminho, O_WRONLY | O_CREAT | O_TRUNC);
}

Resultado<std::optional<Descritor>> criar_se_livre(const std::filesystem::path& caminho) {
  Descritor fd;
  const int erro = abrir_comum(caminho, O_WRONLY | O_CREAT | O_EXCL, fd);
  // O_EXCL makes the existence check and the creation one step. A taken name is a successful
  // result holding an empty optional, not a failure.
  if (erro == EEXIST) return std::optional<Descritor>();
  if (erro != 0) return falha_do_sistema(erro);
  return std::optional<Descritor>(std::move(fd));
}

Feito gravar_tudo(const Descritor& fd, std::string_view conteudo) {
  while (!conteudo.empty()) {
    ssize_t n = ::write(fd.get(), conteudo.data(), conteudo.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return falha_do_sistema(errno);
    }
    // A write may take only part: if 4 of 10 bytes go out, the next turn sends the remaining 6.
    conteudo.remove_prefix(static_cast<size_t>(n));
  }
  return feito();
}

Feito copiar_conteudo(const Descritor& de, const Descritor& para) {
  char bloco[1 << 16];
  for (;;) {
    ssize_t n = ::read(de.get(), bloco, sizeof bloco);
    if (n < 0) {
      if (errno == EINTR) continue;
      return falha_do_sistema(errno);
    }
    // Zero bytes read means the end of the file; copying starts at the current offset of both
    // descriptors.
    if (n == 0) return feito();
    QUORLA_TENTAR(gravar_tudo(para, std::string_view(bloco, static_cast<size_t>(n))));
  }
}

Resultado<std::string> ler_arquivo_inteiro(const std::filesystem::path& caminho) {
  auto fd = abrir_para_ler(caminho);
  if (!fd) return fd.falha();
  std::string texto;
  char bloco[8192];
  for (;;) {
    ssize_t n = ::read(fd->get(), bloco, sizeof bloco);
    if (n < 0) {
      if (errno == EINTR) continue;
      return falha_do_sistema(errno);
    }
    if (n == 0) break;
    texto.append(bloco, static_cast<size_t>(n));
  }
  return texto;
}

Feito gravar_arquivo_inteiro(const std::filesystem::path& caminho, std::string_view conteudo) {
  auto fd = abrir_para_gravar(caminho);
  if (!fd) return fd.falha();
  QUORLA_TENTAR(gravar_tudo(*fd, conteudo));
  return fd->fechar();
}

Feito renomear_por_cima(const std::filesystem::path& de, const std::filesystem::path& para) {
  // rename replaces an existing target in one step, but fails when the two paths lie on different
  // file systems.
  if (std::rename(de.c_str(), para.c_str()) != 0) return falha_do_sistema(errno);
  return feito();
}

}  // namespace quorla
