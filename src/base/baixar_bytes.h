// One attachment downloaded for the file commands, with the texts the page shows: into memory, or streamed
// into a file so that a large one never sits whole in memory.
#pragma once

#include <filesystem>
#include <string>

#include "base/resultado.h"

namespace quorla {

// "Não deu para baixar o arquivo. Confira a internet." when no answer arrives, "O arquivo não está mais
// disponível no servidor." for a status outside 200-299, else the HTTP client's text for a broken body.
Resultado<std::string> baixar_bytes(const std::string& url);

// The same texts; the body goes to `arquivo` (created or truncated) as it arrives. A failure to write it is
// "Não deu para gravar o arquivo: " and the system's text. On failure the file may hold part of the body.
Feito baixar_para(const std::string& url, const std::filesystem::path& arquivo);

}  // namespace quorla
