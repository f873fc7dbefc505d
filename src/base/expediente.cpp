/*
 * Counts the commands in flight under one mutex: entrar adds one, its Presenca's destructor takes
 * it away, and encerrar refuses newcomers before it waits for zero.
 */
#include "base/expediente.h"

#include <atomic>
#include <memory>

namespace quorla {
namespace {

std::atomic<bool> cancelado{false};

}  // namespace

Expediente::Presenca::~Presenca() {
  // A moved-from Presenca holds null, so a command handed along is counted down once.
  if (e_ == nullptr) return;
  std::lock_guard g(e_->mutex_);
  if (--e_->em_curso_ == 0) e_->vazio_.notify_all();
}

std::optional<Expediente::Presenca> Expediente::entrar() {
  std::lock_guard g(mutex_);
  if (encerrando_) return std::nullopt;
  ++em_curso_;
  return Presenca(*this);
}

bool Expediente::encerrar(std::chrono::milliseconds prazo) {
  std::unique_lock g(mutex_);
  encerrando_ = true;
  if (this == &do_processo()) cancelado = true;
  return vazio_.wait_for(g, prazo, [&] { return em_curso_ == 0; });
}

bool Expediente::encerrando() const {
  std::lock_guard g(mutex_);
  return encerrando_;
}

Expediente& Expediente::do_processo() {
  // Never destroyed: a worker still running at exit may yet leave its presence.
  static Expediente& e = *std::make_unique<Expediente>().release();
  return e;
}

// Relaxed order is enough: the flag publishes no other data.
bool trabalho_cancelado() { return cancelado.load(std::memory_order_relaxed); }

}  // namespace quorla
