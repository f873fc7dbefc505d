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

#include <functional>
#include <streambuf>
#include <string_view>

#include "base/json.h"

namespace quorla {

// A reader's hand in the elements of the top object's array members, as they are parsed: `toma` may move an
// element out and answer true, and the array then keeps nothing of it; `comeca` is told each array member's
// name as its array begins, so that what was taken of an earlier member of that name can be dropped (the
// document keeps the last one). Nothing is taken from a text whose value is not an object.
struct ColetorDeElementos {
  std::function<void(std::string_view membro)> comeca;
  std::function<bool(std::string_view membro, Json& elemento)> toma;
};

Resultado<Json> ler_json_em_partes(std::streambuf& fluxo, const ColetorDeElementos* coletor = nullptr);

}  // namespace quorla
