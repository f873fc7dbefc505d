// The application data folder: resolved through the shell each time, created with its parents when missing.
#pragma once

#include <filesystem>

#include "base/resultado.h"
#include "porta/aplicativo.h"

namespace quorla {

// Any thread. Failures are the file system's text.
Resultado<std::filesystem::path> pasta_de_dados(plataforma::Aplicativo& app);

}  // namespace quorla
