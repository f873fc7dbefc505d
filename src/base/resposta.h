// The answer of a command: one JSON value, kept as its serialised text so that bodies may build it as a
// sorted document or field by field in a fixed order.
#pragma once

#include <functional>
#include <string>

#include "base/json.h"
#include "base/resultado.h"

namespace quorla {

struct Resposta {
  std::string json = "null";

  Resposta() = default;
  Resposta(const Json& v) : json(escrever_json(v)) {}  // NOLINT: implicit by design
  Resposta(const JsonOrdenado& v) : json(v.dump(-1, ' ', false, JsonOrdenado::error_handler_t::replace)) {}  // NOLINT
  static Resposta nulo() { return {}; }
};

using Saida = Resultado<Resposta>;

// Delivers the one answer of a call. The shell's responder may be called from any thread and brings the
// answer to the page on the main thread, in the order the answers are given.
using Responder = std::function<void(Saida)>;

}  // namespace quorla
