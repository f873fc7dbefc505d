// Whole-file reads and writes for the core's small files (preferences, device identity), with failures in
// the operating system's own words.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "lib/resultado.h"

namespace quorla {

// The whole content of a regular file (a folder or other non-file is a failure).
Resultado<std::string> ler_arquivo_inteiro(const std::filesystem::path& caminho);

// Creates or truncates the file and writes `conteudo` straight over it (no temporary sibling).
Feito gravar_arquivo_inteiro(const std::filesystem::path& caminho, std::string_view conteudo);

// Renames `de` over `para`, replacing it in one step.
Feito renomear_por_cima(const std::filesystem::path& de, const std::filesystem::path& para);

}  // namespace quorla
