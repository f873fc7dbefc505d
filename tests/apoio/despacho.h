// Calling commands through the real dispatcher in unit tests, waiting for asynchronous answers.
#pragma once

#include <string>
#include <string_view>

#include "programa/despachante.h"

namespace quorla::testes {

struct Resposta {
  bool tratado = false;  // false: not a command
  bool ok = false;
  std::string texto;     // the JSON answer when ok, else the failure text
  Json json() const { return Json::parse(texto); }
};

// Runs one call to its answer (for tasks, waits for the pool).
Resposta chamar(Contexto& ctx, std::string_view nome, std::string_view argumentos_json);
Resposta chamar_bruto(Contexto& ctx, std::string_view nome, CorpoBruto corpo);

}  // namespace quorla::testes
