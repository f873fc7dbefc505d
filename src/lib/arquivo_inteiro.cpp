/*
 * Reads, writes and renames whole files through POSIX calls, turning errno into a failure text. A
 * descriptor owner closes the file on each way out, early returns included; the write path also
 * closes by hand, because that close can still report an error.
 */
#include "lib/arquivo_inteiro.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace quorla {
namespace {

Falha falha_do_sistema(int erro) { return falha(std::generic_category().message(erro)); }

// Owns one file descriptor.
class Descritor {
 public:
  explicit Descritor(int fd) : fd_(fd) {}
  ~Descritor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;
  int get() const { return fd_; }
  // Closes now so that a failed close (a late write error) can be reported.
  int fechar() {
    int r = ::close(fd_);
    // Cleared even when the close failed, so the destructor cannot close a number that may by then
    // belong to another file.
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

}  // namespace

Resultado<std::string> ler_arquivo_inteiro(const std::filesystem::path& caminho) {
  Descritor fd(::open(caminho.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return falha_do_sistema(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return falha_do_sistema(errno);
  // Opening a folder read-only succeeds, so it has to be turned away here.
  if (S_ISDIR(st.st_mode)) return falha_do_sistema(EISDIR);
  std::string texto;
  char bloco[8192];
  for (;;) {
    ssize_t n = ::read(fd.get(), bloco, sizeof bloco);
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
  // The old content is gone once this succeeds. The umask narrows 0644 further: under 077 a new
  // file gets 0600.
  Descritor fd(::open(caminho.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) return falha_do_sistema(errno);
  while (!conteudo.empty()) {
    ssize_t n = ::write(fd.get(), conteudo.data(), conteudo.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return falha_do_sistema(errno);
    }
    // A write may take fewer bytes than asked; the rest goes in the next round.
    conteudo.remove_prefix(static_cast<size_t>(n));
  }
  if (fd.fechar() != 0) return falha_do_sistema(errno);
  return feito();
}

Feito renomear_por_cima(const std::filesystem::path& de, const std::filesystem::path& para) {
  // Both paths must be on the same file system, or rename fails with EXDEV.
  if (std::rename(de.c_str(), para.c_str()) != 0) return falha_do_sistema(errno);
  return feito();
}

}  // namespace quorla
