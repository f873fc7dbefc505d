// A single running instance per user, over a Unix socket in the user's runtime folder
// ($XDG_RUNTIME_DIR/<id_do_app>.sock).
//
// The first process holds an exclusive lock on "<socket>.lock" for its whole life and listens on the socket;
// a later process finds the lock taken, sends its arguments and working folder over the socket, waits for
// the acknowledgement and should then exit 0 without a window. The lock dies with its process, so a socket
// file left by a crash is simply replaced by the next first instance.
//
// Threading: construct and call iniciar() on the main thread before the GLib main loop runs; the callback
// runs on the main thread (the default GLib main context). Lifetime: the object must outlive the main loop;
// destruction stops listening, removes the socket and releases the lock.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/resultado.h"

namespace quorla::plataforma {

class InstanciaUnica {
 public:
  using AoAbrirOutra = std::function<void(std::vector<std::string> argumentos, std::string pasta_de_trabalho)>;
  enum class Papel { primeira, segunda };

  explicit InstanciaUnica(std::filesystem::path socket = socket_padrao());
  ~InstanciaUnica();
  InstanciaUnica(const InstanciaUnica&) = delete;
  InstanciaUnica& operator=(const InstanciaUnica&) = delete;

  // primeira: this process now listens and `ao_abrir_outra` receives each later launch.
  // segunda: another instance runs and has received `argumentos` and `pasta_de_trabalho`.
  // Fails with the system's text when neither can be done.
  Resultado<Papel> iniciar(const std::vector<std::string>& argumentos, const std::string& pasta_de_trabalho,
                           AoAbrirOutra ao_abrir_outra);

  // $XDG_RUNTIME_DIR (else GLib's fallback for it) / "<id_do_app>.sock".
  static std::filesystem::path socket_padrao();

 private:
  struct Conexao;
  void atender();
  void encerrar(Conexao* c);

  std::filesystem::path socket_;
  int trava_ = -1;
  int escuta_ = -1;
  unsigned fonte_ = 0;
  AoAbrirOutra ao_abrir_outra_;
  std::vector<std::unique_ptr<Conexao>> conexoes_;  // launches still being read
};

}  // namespace quorla::plataforma
