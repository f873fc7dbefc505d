// The hardening step both processes take: no core file, and not dumpable (closed to ptrace and /proc reads
// by the user's other processes). Run in a child, since it cannot be undone.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plataforma/linux/processo_reservado.h"

namespace quorla::plataforma {
namespace {

TEST(ProcessoReservado, SemCoreENaoDumpavel) {
  ASSERT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1) << "the test itself should start dumpable";
  pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    bool ok = processo_reservado::fechar_a_outros();
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    _exit(ok && prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 && core.rlim_cur == 0 && core.rlim_max == 0 ? 0 : 1);
  }
  int estado = 0;
  ASSERT_EQ(waitpid(filho, &estado, 0), filho);
  ASSERT_TRUE(WIFEXITED(estado));
  EXPECT_EQ(WEXITSTATUS(estado), 0);
}

}  // namespace
}  // namespace quorla::plataforma
