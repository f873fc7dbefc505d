// The JSON layer: nlohmann's document type (objects keep sorted keys) and a guarded parser.
#pragma once

#include <istream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "base/resultado.h"

namespace quorla {

using Json = nlohmann::json;
using JsonOrdenado = nlohmann::ordered_json;

// Deeper documents are refused: copies and dumps of them recurse and can overflow a thread stack.
inline constexpr int profundidade_maxima_json = 512;

// Keys given twice. nlohmann keeps the last of two equal keys silently; typed records must refuse them.
struct ChavesRepetidas {
  std::set<std::string> no_topo;                         // repeated in the top-level object
  std::map<std::string, std::set<std::string>> abaixo;   // per top-level key: repeated in an object below it
};

// Parses a whole text as one JSON value. Failures are texts naming the fault. When `repetidas` is given it
// receives the keys that occur twice (the value still keeps the last of each).
Resultado<Json> ler_json(std::string_view texto, ChavesRepetidas* repetidas = nullptr);

// The same for a text read from a stream to its end, so that it never needs to be held whole.
Resultado<Json> ler_json(std::istream& fluxo);

// Serialises compactly; invalid UTF-8 is replaced rather than thrown on.
std::string escrever_json(const Json& valor);

}  // namespace quorla
