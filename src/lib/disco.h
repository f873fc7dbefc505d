// Blocking file operations whose failures are the file system's own text.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/resultado.h"

namespace quorla::disco {

using Bytes = std::vector<unsigned char>;

// Writes `bytes` straight over `caminho` (created or truncated).
Feito escrever(const std::filesystem::path& caminho, const unsigned char* dados, size_t tamanho);
inline Feito escrever(const std::filesystem::path& caminho, const Bytes& b) {
  return escrever(caminho, b.data(), b.size());
}
Resultado<Bytes> ler(const std::filesystem::path& caminho);
// Copies a regular file over `destino` (created or replaced).
Feito copiar(const std::filesystem::path& origem, const std::filesystem::path& destino);
// "Exists": the metadata can be read, following symbolic links.
bool existe(const std::filesystem::path& caminho);

}  // namespace quorla::disco
