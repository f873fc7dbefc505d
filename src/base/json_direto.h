// A direct reader of JSON texts into documents, for ler_json: the value that nlohmann's strict parser gives,
// without its per-character lexer. It takes only what it can read exactly as that parser does and answers
// none for anything else (an error, a number it cannot convert, nesting deeper than the parser takes, a
// byte order mark), which ler_json then leaves to nlohmann, whose value or error text is the reference.
#pragma once

#include <optional>
#include <string_view>

#include "base/json.h"

namespace quorla {

std::optional<Json> ler_json_direto(std::string_view texto);

}  // namespace quorla
