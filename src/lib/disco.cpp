/*
 * Writes, reads and copies whole files and tests whether a path exists. Reading and writing loop
 * over POSIX calls with a descriptor that closes itself on return, while copying is left to
 * std::filesystem. Failures come back as the system's error text, except in existe, which folds
 * them into false.
 */
#include "lib/disco.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace quorla::disco {
namespace {

// Callers return this directly, so errno is read before the descriptor's destructor can change it
// with its own close.
Falha do_errno() { return falha(std::error_code(errno, std::generic_category()).message()); }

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
  // Closes now, reporting the failure (a delayed write error shows up here).
  bool fechar() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

}  // namespace

Feito escrever(const std::filesystem::path& caminho, const unsigned char* dados, size_t tamanho) {
  Descritor fd(::open(caminho.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) return do_errno();
  size_t feito_ = 0;
  while (feito_ < tamanho) {
    ssize_t n = ::write(fd.get(), dados + feito_, tamanho - feito_);
    if (n < 0) {
      if (errno == EINTR) continue;
      return do_errno();
    }
    // Counts what was really taken: if 6 of 10 bytes went out, the next call sends 4 from offset
    // 6.
    feito_ += static_cast<size_t>(n);
  }
  if (!fd.fechar()) return do_errno();
  return feito();
}

Resultado<Bytes> ler(const std::filesystem::path& caminho) {
  Descritor fd(::open(caminho.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return do_errno();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return do_errno();
  if (S_ISDIR(st.st_mode)) return falha(std::error_code(EISDIR, std::generic_category()).message());
  Bytes b;
  // The size is only a hint to spare reallocations; the loop reads until end of file, whatever
  // fstat said.
  if (st.st_size > 0) b.reserve(static_cast<size_t>(st.st_size));
  unsigned char bloco[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), bloco, sizeof bloco);
    if (n < 0) {
      if (errno == EINTR) continue;
      return do_errno();
    }
    if (n == 0) break;
    b.insert(b.end(), bloco, bloco + n);
  }
  return b;
}

Feito copiar(const std::filesystem::path& origem, const std::filesystem::path& destino) {
  std::error_code ec;
  // Without overwrite_existing, a destination that already exists would be an error.
  std::filesystem::copy_file(origem, destino, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return falha(ec.message());
  return feito();
}

bool existe(const std::filesystem::path& caminho) {
  struct stat st {};
  // stat follows symbolic links, so a dangling link counts as absent, and a folder counts as
  // existing.
  return ::stat(caminho.c_str(), &st) == 0;
}

}  // namespace quorla::disco
