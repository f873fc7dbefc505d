// One attachment that the page wants on disk.
#pragma once

#include <optional>
#include <string>

#include "base/json.h"
#include "base/resultado.h"

namespace quorla::midia {

struct Pedido {
  std::string id;
  std::optional<std::string> url;
  std::optional<std::string> thumbnailUrl;
  std::string mimeType;
};

// Reads one Pedido given as an object or as an array of its four values in order.
Resultado<Pedido> pedido_do_argumento(const Json& valor);

}  // namespace quorla::midia
