/*
 * Defines Estado's defaulted constructor and destructor out of line, beside banco/conexao.h.
 */
#include "base/estado.h"

#include "banco/conexao.h"

namespace quorla {

Estado::Estado() = default;
Estado::~Estado() = default;

}  // namespace quorla
