// The worker pool: every task started runs, whoever starts it and however many are idle or busy, and a pool
// going away runs what was queued before its threads end.
#include "base/tarefas.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace quorla {
namespace {

// Counts finished tasks; waits (generously: the machine may be loaded) until `n` have finished.
class Contagem {
 public:
  void mais_uma() {
    std::lock_guard g(m_);
    ++feitas_;
    cv_.notify_all();
  }
  bool esperar(int n) {
    std::unique_lock g(m_);
    return cv_.wait_for(g, std::chrono::seconds(60), [&] { return feitas_ >= n; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int feitas_ = 0;
};

TEST(Tarefas, CadaTarefaRodaComVariosQueIniciamAoMesmoTempo) {
  for (unsigned threads : {1u, 3u, 16u}) {
    Tarefas pool(threads);
    Contagem contagem;
    std::vector<std::thread> quem_inicia;
    for (int t = 0; t < 4; ++t) {
      quem_inicia.emplace_back([&] {
        for (int i = 0; i < 500; ++i) {
          pool.iniciar([&] { contagem.mais_uma(); });
          if (i % 50 == 0) std::this_thread::yield();  // some tasks find idle workers, others busy ones
        }
      });
    }
    for (auto& t : quem_inicia) t.join();
    EXPECT_TRUE(contagem.esperar(2000)) << threads << " threads";
  }
}

TEST(Tarefas, UmaDepoisDaOutraCadaUmaRoda) {
  Tarefas pool(4);
  Contagem contagem;
  for (int i = 1; i <= 200; ++i) {
    pool.iniciar([&] { contagem.mais_uma(); });
    ASSERT_TRUE(contagem.esperar(i));
  }
}

TEST(Tarefas, OQueFicouNaFilaRodaAntesDoFim) {
  std::atomic<int> feitas = 0;
  {
    Tarefas pool(2);
    for (int i = 0; i < 100; ++i) {
      pool.iniciar([&] {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++feitas;
      });
    }
  }
  EXPECT_EQ(feitas, 100);
}

}  // namespace
}  // namespace quorla
