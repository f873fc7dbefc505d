// What the media tests share: a test shell with account "u1" open (no store), its media folder, and small
// file helpers.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "apoio/app_de_teste.h"
#include "apoio/despacho.h"
#include "programa/despachante.h"
#include "base/estado.h"
#include "base/tarefas.h"

namespace quorla::testes {

namespace fs = std::filesystem;

inline void gravar(const fs::path& p, const std::string& conteudo) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << conteudo;
}

inline std::string conteudo(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class ContaDeMidia {
 public:
  ContaDeMidia() { abrir_conta("u1"); }
  void abrir_conta(const std::string& id) { *estado.conta.travar() = id; }
  void fechar_conta() { estado.conta.travar()->reset(); }
  fs::path pasta() const { return app.dados() / "midia" / "chat-u1"; }

  AppDeTeste app;
  Estado estado;
  Contexto ctx{app, estado, Tarefas::compartilhadas()};
};

}  // namespace quorla::testes
