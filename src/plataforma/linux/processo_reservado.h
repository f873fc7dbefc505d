// A process holding the user's secrets (tokens, the history key) keeps them to itself: no core file, and no
// other process of the same user reads its memory (PR_SET_DUMPABLE 0 also closes /proc/PID/mem and ptrace).
// Used by the program and, through its extension, by the web process.
#pragma once

namespace quorla::plataforma::processo_reservado {

// True when the kernel took it.
bool fechar_a_outros();

}  // namespace quorla::plataforma::processo_reservado
