#include "plataforma/linux/alocador.h"

#include <dlfcn.h>

namespace quorla::plataforma::alocador {

bool espacar_varredura() {
  // The allocator's own setting, read by its thread at every pass; found by name so that a build without it
  // is left as it is.
  auto* periodo = static_cast<double*>(dlsym(RTLD_DEFAULT, "pas_scavenger_period_in_milliseconds"));
  if (periodo == nullptr) return false;
  if (*periodo < periodo_da_varredura_ms) *periodo = periodo_da_varredura_ms;
  return true;
}

}  // namespace quorla::plataforma::alocador
