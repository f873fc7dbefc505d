// The window and tray preferences and their file "preferencias.json".
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/resultado.h"

namespace quorla {

namespace plataforma {
class Aplicativo;
}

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

// The file "preferencias.json" in the data folder. Nothing is cached: every caller reads the file again.
// Never fails: a missing, unreadable or malformed file (see preferencias_do_arquivo) gives all three true.
Preferencias ler_preferencias(plataforma::Aplicativo& app);

// The lenient reading of the file's text: one JSON value with only blanks, tabs, line feeds and carriage
// returns around it; an object whose three keys, when present, are booleans and occur once each (other keys
// are skipped), or an array of at most three booleans. Any rejection gives all three true, never a mix.
Preferencias preferencias_do_arquivo(std::string_view texto);

// The file's text: pretty-printed with a two-space indent, keys in their fixed order, no final line break.
std::string texto_de_preferencias(const Preferencias& p);

// Writes the file whole: "preferencias.json.tmp" first, then renamed over "preferencias.json". Failures are
// the data folder's or the file system's text; on failure the old file is unchanged.
Feito gravar_arquivo_de_preferencias(plataforma::Aplicativo& app, const Preferencias& p);

}  // namespace quorla
