// The end of the program, after its event loop: no new command is taken, the running ones end (the
// program's own transfers and store statements are cancelled), then the store is closed.
#pragma once

#include <chrono>

#include "base/estado.h"
#include "base/expediente.h"

namespace quorla {

// Answers false when some command was still running after `prazo`: then nothing is torn down, and the
// caller ends the process without running destructors (the store's journal keeps it consistent).
bool encerrar_trabalho(Estado& estado, Expediente& expediente, std::chrono::milliseconds prazo);

}  // namespace quorla
