// The vault on the freedesktop Secret Service (libsecret): one item per entry, found by the attributes
// "service" (servico_do_cofre) and "account" (the entry name); the secret is the value's UTF-8 bytes.
//
// Threading: each call blocks until the store answers (libsecret runs its own main context for it), so any
// thread may call; the shell calls from the main thread. A locked keyring may wait on its unlock prompt.
// Lifetime: no state is kept between calls.
//
// A missing entry is never an error. Every other failure is the store's own text; nothing is ever written
// anywhere else when the store refuses.
#pragma once

#include <optional>
#include <string>

#include "base/resultado.h"
#include "plataforma/linux/configuracao.h"

namespace quorla::plataforma {

class CofreSecreto {
 public:
  explicit CofreSecreto(std::string servico = std::string(servico_do_cofre)) : servico_(std::move(servico)) {}

  Resultado<std::optional<std::string>> ler(const std::string& nome) const;
  // Creates the entry or replaces its secret.
  Feito gravar(const std::string& nome, const std::string& valor) const;
  // Succeeds also when there is no such entry.
  Feito apagar(const std::string& nome) const;

 private:
  std::string servico_;
};

}  // namespace quorla::plataforma
