// Work handed to the main thread, and objects released there: WebKit's script-message replies and scheme
// requests may only be answered and let go on the thread that runs the main loop.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>

namespace quorla::plataforma::gtk {

// Runs `f` on the main thread: at once when called there, else queued in call order.
inline void no_thread_principal(std::function<void()> f) {
  auto caixa = std::make_unique<std::function<void()>>(std::move(f));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer d) -> gboolean {
        (*static_cast<std::function<void()>*>(d))();
        return G_SOURCE_REMOVE;
      },
      caixa.release(), [](gpointer d) { std::unique_ptr<std::function<void()>> dono(static_cast<std::function<void()>*>(d)); });
}

// Shares `dono` so that it is destroyed on the main thread whichever copy goes last. A responder is called on
// a worker and its copies end there, often after the main thread already answered with its own copy: the
// last reference to a WebKit reply or request would then be dropped on the worker, racing the main loop.
template <class T>
std::shared_ptr<T> liberado_no_principal(std::unique_ptr<T> dono) {
  return std::shared_ptr<T>(dono.release(), [](T* p) {
    no_thread_principal([p] { std::unique_ptr<T> fim(p); });
  });
}

}  // namespace quorla::plataforma::gtk
