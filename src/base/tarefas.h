// The shared worker pool on which the asynchronous commands run. Tasks are detached: nobody waits for
// them; the pool's threads live until the process ends.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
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

 private:
  void trabalhar();

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> fila_;
  bool parar_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quorla
