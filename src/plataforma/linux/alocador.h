// WebKit's allocator returns freed memory to the system from a thread of its own that wakes every 100 ms while
// anything was freed. On a machine that runs in a virtual machine each pass costs system calls and TLB flushes
// across every core, and a window that takes a message every few seconds keeps it awake: spaced to a second,
// memory goes back as surely, up to a second later.
#pragma once

namespace quorla::plataforma::alocador {

inline constexpr double periodo_da_varredura_ms = 1000;

// Spaces the passes in this process, when the allocator is there and exposes its period (it does in the
// WebKit builds this runs on; elsewhere nothing changes). True when the period is now at least that long.
bool espacar_varredura();

}  // namespace quorla::plataforma::alocador
