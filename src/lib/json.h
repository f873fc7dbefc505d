// The JSON layer: nlohmann's document type (objects keep sorted keys) and a guarded parser.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "lib/resultado.h"

namespace quorla {

using Json = nlohmann::json;
using JsonOrdenado = nlohmann::ordered_json;

// Deeper documents are refused: copies and dumps of them recurse and can overflow a thread stack.
inline constexpr int profundidade_maxima_json = 512;

struct OpcoesDeLeitura {
  // nlohmann keeps the last of two equal keys silently; some readers must refuse such documents.
  bool recusar_chave_repetida = false;
};

// Parses a whole text as one JSON value. Failures are texts naming the fault.
Resultado<Json> ler_json(std::string_view texto, OpcoesDeLeitura opcoes = {});

// Serialises compactly; invalid UTF-8 is replaced rather than thrown on.
std::string escrever_json(const Json& valor);

}  // namespace quorla
