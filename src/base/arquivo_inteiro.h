// Whole-file reads and writes for the core's small files (preferences, device identity, the media registry)
// and the media cache's files, with failures in the operating system's own words.
//
// Only regular files are read or written: a folder, FIFO, socket or device at the path is a failure, found
// without blocking (a FIFO with no writer at the other end would otherwise hold the thread forever).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/resultado.h"

namespace quorla {

// Owns one file descriptor.
class Descritor {
 public:
  Descritor() = default;
  explicit Descritor(int fd) : fd_(fd) {}
  ~Descritor();
  Descritor(Descritor&& outro) noexcept : fd_(std::exchange(outro.fd_, -1)) {}
  Descritor& operator=(Descritor&& outro) noexcept;
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;
  int get() const { return fd_; }
  // Closes now so that a failed close (a late write error) can be reported.
  Feito fechar();

 private:
  int fd_ = -1;
};

// A regular file opened for reading.
Resultado<Descritor> abrir_para_ler(const std::filesystem::path& caminho);
// A regular file opened for writing, created or truncated.
Resultado<Descritor> abrir_para_gravar(const std::filesystem::path& caminho);
// A file created for writing where no entry of any kind existed (O_EXCL); none when the name is taken.
Resultado<std::optional<Descritor>> criar_se_livre(const std::filesystem::path& caminho);

Feito gravar_tudo(const Descritor& fd, std::string_view conteudo);
// Copies everything `de` still holds to `para`.
Feito copiar_conteudo(const Descritor& de, const Descritor& para);

// The whole content of a regular file.
Resultado<std::string> ler_arquivo_inteiro(const std::filesystem::path& caminho);

// Creates or truncates the file and writes `conteudo` straight over it (no temporary sibling).
Feito gravar_arquivo_inteiro(const std::filesystem::path& caminho, std::string_view conteudo);

// Renames `de` over `para`, replacing it in one step.
Feito renomear_por_cima(const std::filesystem::path& de, const std::filesystem::path& para);

}  // namespace quorla
