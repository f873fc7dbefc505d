// Reading one JSON text from a stream a part at a time: the top object's members, and each element of an
// array that is a member's value, are read and parsed on their own with ler_json (its direct reader), so the
// text is never held whole, only the part being read.
//
// The value is the one ler_json gives for the whole text, and a text it refuses is refused here too: the
// parts are parsed strictly, the syntax between them (white space, colons, commas, the brackets of the top
// object and its arrays) is checked here, the nesting is bounded at 512 levels counted from the top, and only
// white space may follow. A repeated top-level key keeps its last value, as the parser keeps it. A text whose
// value is not an object is read whole and parsed as one. Failures are "JSON inválido" or the parser's text.
#pragma once

#include <streambuf>

#include "base/json.h"

namespace quorla {

Resultado<Json> ler_json_em_partes(std::streambuf& fluxo);

}  // namespace quorla
