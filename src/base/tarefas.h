// The shared worker pool on which the asynchronous commands run. Tasks are detached: nobody waits for
// them; the pool's threads live until the process ends.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorla {

class Tarefas {
 public:
  explicit Tarefas(unsigned threads);
  ~Tarefas();
  Tarefas(const Tarefas&) = delete;
  Tarefas& operator=(const Tarefas&) = delete;

  // Starts `tarefa` on a worker thread (any thread may call this).
  void iniciar(std::function<void()> tarefa);

  // The process-wide pool, created on first use.
  static Tarefas& compartilhadas();
  // One worker thread: tasks run one at a time, in the order they were started.
  static Tarefas& em_fila();
  // Another such thread, for the store's writes that must keep the order they were sent in.
  static Tarefas& em_ordem();

 private:
  // A worker waits on a condition of its own, so that a new task goes to the one that went idle last: its
  // caches, thread-local buffers and allocator arena are still warm. Woken in turn, every call ran on a cold
  // thread, whose arena gave its pages back between calls and faulted them in again (reading the arguments of
  // a sync page cost several times the parse itself).
  struct Trabalhador {
    std::condition_variable cv;
    bool chamado = false;  // taken off the idle stack by iniciar()
  };
  void trabalhar(Trabalhador& eu);

  std::mutex mutex_;
  std::deque<std::function<void()>> fila_;
  std::vector<std::unique_ptr<Trabalhador>> trabalhadores_;
  std::vector<Trabalhador*> ociosos_;  // the last one went idle last
  bool parar_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quorla
