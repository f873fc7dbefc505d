// One attachment downloaded into memory for the file commands, with the texts the page shows.
#pragma once

#include <string>

#include "lib/resultado.h"

namespace quorla {

// "Não deu para baixar o arquivo. Confira a internet." when no answer arrives, "O arquivo não está mais
// disponível no servidor." for a status outside 200-299, else the HTTP client's text for a broken body.
Resultado<std::string> baixar_bytes(const std::string& url);

}  // namespace quorla
