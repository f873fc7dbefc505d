// Start-up: assembles the shell in its fixed order, builds it and runs the event loop.
#pragma once

namespace quorla {

// Never returns: the process ends when the event loop ends or start-up fails.
[[noreturn]] void iniciar_app(int argc, char** argv);

}  // namespace quorla
