/*
 * Implements the test shell's temporary folder, call record and in-memory vault. The record and
 * the vault share mutex_, so commands running on other threads can use them while a test reads.
 */
#include "apoio/app_de_teste.h"

#include <cstdlib>
#include <stdexcept>

namespace quorla::testes {

PastaTemporaria::PastaTemporaria() {
  std::string modelo = (std::filesystem::temp_directory_path() / "quorla-teste-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so modelo then holds the real path.
  if (mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp falhou");
  caminho_ = modelo;
}

PastaTemporaria::~PastaTemporaria() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(caminho_, ec);
}

// Computes the path without creating the folder; raiz_ is declared before dados_, so it is ready
// here.
AppDeTeste::AppDeTeste() : dados_(raiz_.caminho() / "dados" / "app.quorla.desktop") {}

void AppDeTeste::registrar(std::string s) {
  std::lock_guard g(mutex_);
  chamadas_.push_back(std::move(s));
}

std::vector<std::string> AppDeTeste::chamadas() {
  std::lock_guard g(mutex_);
  return chamadas_;
}

Resultado<std::optional<std::string>> AppDeTeste::cofre_ler(const std::string& nome) {
  // Runs before the lock is taken, so a slow hook doesn't block chamadas(), and the hook may call
  // it itself.
  if (ao_usar_cofre) ao_usar_cofre();
  std::lock_guard g(mutex_);
  auto it = cofre_.find(nome);
  // A missing entry is a success holding an empty optional, not a failure.
  if (it == cofre_.end()) return std::optional<std::string>{};
  return std::optional<std::string>(it->second);
}

Feito AppDeTeste::cofre_gravar(const std::string& nome, const std::string& valor) {
  if (ao_usar_cofre) ao_usar_cofre();
  std::lock_guard g(mutex_);
  cofre_[nome] = valor;
  return feito();
}

Feito AppDeTeste::cofre_apagar(const std::string& nome) {
  if (ao_usar_cofre) ao_usar_cofre();
  std::lock_guard g(mutex_);
  cofre_.erase(nome);
  return feito();
}

}  // namespace quorla::testes
