/*
 * Asks the file system without exceptions: copy_file reports through an error_code, whose message
 * becomes the failure's text.
 */
#include "base/disco.h"

#include <sys/stat.h>

#include <system_error>

namespace quorla::disco {

Feito copiar(const std::filesystem::path& origem, const std::filesystem::path& destino) {
  std::error_code ec;
  std::filesystem::copy_file(origem, destino, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return falha(ec.message());
  return feito();
}

bool existe(const std::filesystem::path& caminho) {
  struct stat st {};
  // False also for a dangling link or an unsearchable folder.
  return ::stat(caminho.c_str(), &st) == 0;
}

}  // namespace quorla::disco
