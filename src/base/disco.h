// Small blocking file-system questions and the copy of a file, with failures in the system's own words.
// (Whole-file reads and writes are in base/arquivo_inteiro.h.)
#pragma once

#include <filesystem>

#include "base/resultado.h"

namespace quorla::disco {

// Copies a regular file over `destino` (created or replaced).
Feito copiar(const std::filesystem::path& origem, const std::filesystem::path& destino);
// "Exists": the metadata can be read, following symbolic links.
bool existe(const std::filesystem::path& caminho);

}  // namespace quorla::disco
