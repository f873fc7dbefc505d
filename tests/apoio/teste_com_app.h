// A test fixture with the shell stand-in, an empty Estado and a dispatcher context, plus whole-file access
// to names in the application data folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "apoio/app_de_teste.h"
#include "programa/despachante.h"

namespace quorla::testes {

class TesteComApp : public ::testing::Test {
 protected:
  AppDeTeste app;
  Estado estado;
  Contexto ctx{app, estado, Tarefas::compartilhadas()};

  std::filesystem::path nos_dados(const std::string& nome) { return app.dados() / nome; }
  void escrever_nos_dados(const std::string& nome, const std::string& texto) {
    std::filesystem::create_directories(app.dados());
    std::ofstream(nos_dados(nome), std::ios::binary) << texto;
  }
  std::string ler_dos_dados(const std::string& nome) {
    std::ifstream f(nos_dados(nome), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
};

}  // namespace quorla::testes
