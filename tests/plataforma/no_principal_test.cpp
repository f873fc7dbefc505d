// A responder's last copy often ends on a worker: what it holds must still be let go on the main thread.
#include "plataforma/gtk/no_principal.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "laco_glib.h"

namespace quorla::plataforma::gtk {
namespace {

// The main loop owns the default context while it runs; so does this thread for each test.
struct Dono {
  Dono() { g_main_context_acquire(nullptr); }
  ~Dono() { g_main_context_release(nullptr); }
};

struct Marcador {
  std::thread::id* onde;
  explicit Marcador(std::thread::id* o) : onde(o) {}
  ~Marcador() { *onde = std::this_thread::get_id(); }
};

TEST(NoPrincipal, OUltimoDonoNumWorkerLiberaNoThreadPrincipal) {
  Dono laco;
  std::thread::id onde{};
  auto dono = liberado_no_principal(std::make_unique<Marcador>(&onde));
  std::promise<void> respondido;
  std::thread worker([copia = dono, vez = respondido.get_future()]() mutable {
    vez.wait();  // the main thread answered first; the worker's copy is the last
    copia.reset();
  });
  dono.reset();
  respondido.set_value();
  worker.join();
  EXPECT_EQ(onde, std::thread::id{}) << "released on the worker";
  ASSERT_TRUE(testes::esperar_ate([&] { return onde != std::thread::id{}; }));
  EXPECT_EQ(onde, std::this_thread::get_id());
}

TEST(NoPrincipal, NoThreadPrincipalLiberaAoSoltar) {
  Dono laco;
  std::thread::id onde{};
  liberado_no_principal(std::make_unique<Marcador>(&onde)).reset();
  EXPECT_EQ(onde, std::this_thread::get_id());
}

}  // namespace
}  // namespace quorla::plataforma::gtk
