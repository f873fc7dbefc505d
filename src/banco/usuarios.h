// The users table: users of the service kept by id, merged by JSON merge patch.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "banco/conexao.h"
#include "base/json.h"
#include "base/resultado.h"

namespace quorla::banco {

// Stores each element that has a text "id" and a text "name" (others are skipped). A stored user is
// patched with the new copy (RFC 7396: null members are removed, missing ones stay). Stops at the first
// failure, leaving earlier elements written: callers that need all or nothing run it in a transaction.
Feito gravar_usuarios(Conexao& conexao, const std::vector<Json>& usuarios);
// The same over copies that live elsewhere (a page's members, a batch's senders), none of them copied again.
Feito gravar_usuarios(Conexao& conexao, const std::vector<const Json*>& usuarios);
Feito gravar_usuarios(Conexao& conexao, const Json& lista);  // a JSON array; other kinds store nothing

// One users.data text as JSON, or none when it does not parse.
std::optional<Json> ler_usuario(std::string_view data);

}  // namespace quorla::banco
