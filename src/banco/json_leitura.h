// Strict readers of JSON members, shared by the whole store. A value that is not an object has no members;
// a member of another kind than the one asked for counts as absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace quorla::banco {

// The member when present (any kind, null included), else null pointer.
const Json* membro(const Json& valor, std::string_view nome);

// The member's text, or none.
std::optional<std::string> texto_de(const Json& valor, std::string_view nome);
// The member's text in place (no copy), or null.
const std::string* texto_em(const Json& valor, std::string_view nome);
// Whether two members are both absent (or not texts), or equal texts.
bool mesmo_texto(const Json& a, const Json& b, std::string_view nome);
// A copy of the member's array; an empty array when absent or not an array.
Json lista_de(const Json& valor, std::string_view nome);
// The member's integer: a JSON integer within the signed 64-bit range. 1.0, 1e3 and values above
// 2^63 - 1 count as absent.
std::optional<int64_t> inteiro_de(const Json& valor, std::string_view nome);

// The integer held by a JSON value itself, under the same rule.
std::optional<int64_t> inteiro(const Json& valor);

// True exactly when the member is JSON true.
bool verdadeiro(const Json& valor, std::string_view nome);
// True when the member is present and not null.
bool presente(const Json& valor, std::string_view nome);

// Byte-wise comparison of texts (prefixes first), as time stamps and keys are compared.
int comparar_textos(std::string_view a, std::string_view b);
// The greater of two texts by byte order; a when equal.
const std::string& maior_texto(const std::string& a, const std::string& b);

}  // namespace quorla::banco
