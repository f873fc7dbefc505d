#include "base/tarefas.h"

#include <algorithm>
#include <memory>

namespace quorla {

Tarefas::Tarefas(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) trabalhadores_.push_back(std::make_unique<Trabalhador>());
  for (auto& t : trabalhadores_) threads_.emplace_back([this, w = t.get()] { trabalhar(*w); });
}

Tarefas::~Tarefas() {
  {
    std::lock_guard g(mutex_);
    parar_ = true;
  }
  for (auto& t : trabalhadores_) t->cv.notify_all();
  for (auto& t : threads_) t.join();
}

void Tarefas::iniciar(std::function<void()> tarefa) {
  Trabalhador* acordar = nullptr;
  {
    std::lock_guard g(mutex_);
    fila_.push_back(std::move(tarefa));
    if (!ociosos_.empty()) {
      acordar = ociosos_.back();
      ociosos_.pop_back();
      acordar->chamado = true;
    }
  }
  // With nobody idle, a busy worker takes the task when it finishes its own.
  if (acordar) acordar->cv.notify_one();
}

void Tarefas::trabalhar(Trabalhador& eu) {
  for (;;) {
    std::function<void()> tarefa;
    {
      std::unique_lock g(mutex_);
      while (!parar_ && fila_.empty()) {
        eu.chamado = false;
        ociosos_.push_back(&eu);
        eu.cv.wait(g, [&] { return eu.chamado || parar_; });
        if (!eu.chamado) std::erase(ociosos_, &eu);
      }
      if (fila_.empty()) return;
      tarefa = std::move(fila_.front());
      fila_.pop_front();
    }
    tarefa();
  }
}

Tarefas& Tarefas::compartilhadas() {
  // Transfers block on the network, so the pool is wider than the core count.
  // Never destroyed: a task blocked on a stalled server must not hold up the process exit.
  static Tarefas& pool = *std::make_unique<Tarefas>(std::max(8u, 2 * std::thread::hardware_concurrency())).release();
  return pool;
}

Tarefas& Tarefas::em_fila() {
  // Never destroyed, for the same reason: its task may be waiting on a desktop prompt.
  static Tarefas& fila = *std::make_unique<Tarefas>(1).release();
  return fila;
}

Tarefas& Tarefas::em_ordem() {
  // Never destroyed, like the others: a write still held at exit (behind a long import, on the store's lock)
  // must not hold up the process's end from a static destructor.
  static Tarefas& fila = *std::make_unique<Tarefas>(1).release();
  return fila;
}

}  // namespace quorla
