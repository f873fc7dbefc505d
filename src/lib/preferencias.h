// The window and tray preferences and their file "preferencias.json".
#pragma once

#include <set>
#include <string>

#include "lib/json.h"
#include "lib/resultado.h"

namespace quorla {

struct Preferencias {
  bool abrirEscondido = true;
  bool fecharEsconde = true;
  bool iconeBandeja = true;
  bool operator==(const Preferencias&) const = default;
};

// The lenient form shared by the file and the command argument: an object with any subset of the three
// keys (others ignored; a missing one is true) or an array of up to three booleans in key order.
// `repetidas` are the key names that occurred twice inside the value's text.
Resultado<Preferencias> preferencias_de_json(const Json& valor, const std::set<std::string>& repetidas);

// The answer form: an object with the three keys in their fixed order.
JsonOrdenado preferencias_em_json(const Preferencias& p);

}  // namespace quorla
