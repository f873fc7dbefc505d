/*
 * Sets the core size limit to zero, then clears the dumpable flag and reads it back to confirm.
 */
#include "plataforma/linux/processo_reservado.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace quorla::plataforma::processo_reservado {

bool fechar_a_outros() {
  rlimit nenhum{0, 0};
  setrlimit(RLIMIT_CORE, &nenhum);
  return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
}

}  // namespace quorla::plataforma::processo_reservado
