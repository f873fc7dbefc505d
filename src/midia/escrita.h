// Writing into the open account's media folder without outliving the account: the folder and every file
// in it are created only while the account has not been erased since the command found it (see
// TravaDeMidia in base/estado.h). A command that loses its account answers as if none were open.
//
// Thread safety: any thread. Bytes go through already-open files without any lock held.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/arquivo_inteiro.h"
#include "base/estado.h"
#include "base/resultado.h"
#include "porta/aplicativo.h"

namespace quorla::midia {

namespace fs = std::filesystem;

inline constexpr const char* texto_sem_conta = "Nenhuma conta aberta";

class Escrita {
 public:
  // The open account's media folder and the leave to write in it; pasta_da_midia's failures.
  static Resultado<Escrita> da_conta_aberta(plataforma::Aplicativo& app, Estado& estado);

  const fs::path& pasta() const { return pasta_; }

  // The folder with its missing parents (the file system's text on failure).
  Feito criar_pasta() const;
  // A file of the folder, created or truncated.
  Resultado<Descritor> criar_arquivo(const fs::path& caminho) const;
  // Moves `de` onto `para` (replacing it).
  Feito mover(const fs::path& de, const fs::path& para) const;
  // Records `id` in the provisional registry.
  Feito registrar_provisorio(const std::string& id) const;

 private:
  Escrita(Estado& estado, uint64_t geracao, fs::path pasta) : estado_(&estado), geracao_(geracao), pasta_(std::move(pasta)) {}

  template <class F>
  Feito se_vigente(F&& acao) const;

  Estado* estado_;
  uint64_t geracao_;
  fs::path pasta_;
};

}  // namespace quorla::midia
