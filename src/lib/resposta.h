// The answer of a command: one JSON value, kept as its serialised text so that bodies may build it as a
// sorted document or field by field in a fixed order.
#pragma once

#include <string>

#include "lib/json.h"
#include "lib/resultado.h"

namespace quorla {

struct Resposta {
  std::string json = "null";

  Resposta() = default;
  Resposta(const Json& v) : json(escrever_json(v)) {}  // NOLINT: implicit by design
  Resposta(const JsonOrdenado& v) : json(v.dump(-1, ' ', false, JsonOrdenado::error_handler_t::replace)) {}  // NOLINT
  static Resposta nulo() { return {}; }
};

using Saida = Resultado<Resposta>;

}  // namespace quorla
