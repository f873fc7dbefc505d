/*
 * Keeps one process-wide set of target paths in use: the constructor waits until its path is
 * absent and adds it, and the destructor takes it out and wakes the waiters.
 */
#include "midia/reserva_de_alvo.h"

#include <condition_variable>
#include <mutex>
#include <set>

namespace quorla::midia {
namespace {

struct Reservas {
  std::mutex mutex;
  std::condition_variable liberado;
  std::set<std::string> em_uso;
};

Reservas& reservas() {
  static Reservas r;
  return r;
}

}  // namespace

// Normalised as text only, so "a/./b" and "a/b" share a turn but links are not resolved.
ReservaDeAlvo::ReservaDeAlvo(const std::filesystem::path& alvo) : alvo_(alvo.lexically_normal().native()) {
  auto& r = reservas();
  std::unique_lock g(r.mutex);
  r.liberado.wait(g, [&] { return r.em_uso.count(alvo_) == 0; });
  r.em_uso.insert(alvo_);
}

ReservaDeAlvo::~ReservaDeAlvo() {
  auto& r = reservas();
  {
    std::lock_guard g(r.mutex);
    r.em_uso.erase(alvo_);
  }
  // Waiters for different paths share this condition; waking just one could pick a waiter whose
  // path is still taken.
  r.liberado.notify_all();
}

}  // namespace quorla::midia
