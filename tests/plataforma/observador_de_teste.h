// Plays org.kde.StatusNotifierWatcher on the private session bus, from a connection of its own, and calls
// other bus objects the way a panel would.
#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

namespace quorla::testes {

class ObservadorDeTeste {
 public:
  ObservadorDeTeste();
  ~ObservadorDeTeste();
  ObservadorDeTeste(const ObservadorDeTeste&) = delete;
  ObservadorDeTeste& operator=(const ObservadorDeTeste&) = delete;

  // Owns the watcher name (waits until it is owned).
  bool ligar();
  GDBusConnection* conexao() const { return conexao_; }

  // Services that called RegisterStatusNotifierItem, in order.
  std::vector<std::string> registrados;

  // A method call answered through the main loop; nullptr on error (kept in `ultimo_erro`).
  GVariant* chamar(const std::string& destino, const char* caminho, const char* interface, const char* metodo,
                   GVariant* argumentos);
  std::string ultimo_erro;

  bool tem_dono(const std::string& nome);

 private:
  GDBusConnection* conexao_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
  unsigned registro_ = 0;
  unsigned dono_ = 0;
  bool adquirido_ = false;
};

}  // namespace quorla::testes
