// Reading and rewriting the top-level members of a stored JSON object text without building a document.
//
// The store's data texts are compact JSON with sorted keys, as the JSON writer leaves them. Listing them
// through a full document (parse, set a few members, write again) costs far more than the database read;
// these helpers touch only the members that change and keep every other byte as stored.
//
// They accept only what they can handle exactly: a strictly valid JSON object (RFC 8259, UTF-8, at most
// 512 levels deep, no number in exponent form) whose keys need no escapes and come in strictly increasing
// byte order. Anything else answers none, and the caller takes the document path, whose result is then
// the reference.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace quorla::banco {

struct MembroDeTopo {
  std::string_view chave;  // without quotes
  std::string_view valor;  // the value's JSON text as stored
};

// The members of a JSON object text, in order, or none (see above).
std::optional<std::vector<MembroDeTopo>> membros_de_topo(std::string_view objeto);
// The same into `membros` (cleared first), reusing its storage; false for none.
bool membros_de_topo(std::string_view objeto, std::vector<MembroDeTopo>& membros);

// The same, only for a text that is exactly what the JSON writer writes for the value it parses to: no white
// space, keys free of escapes and in byte order at every level, the writer's own escapes, integers of at most
// 18 digits and no other numbers. Splicing members into such a text gives what the writer would write for the
// document with those members set.
bool membros_canonicos(std::string_view objeto, std::vector<MembroDeTopo>& membros);

// The value of a member's text as found by membros_de_topo (plain texts and empty lists without the parser).
Json valor_do_membro(std::string_view valor);

// A member to set (its JSON text) or, with `remover`, to drop.
struct Substituicao {
  std::string_view chave;  // plain ASCII, needing no escape
  std::string valor;
  bool remover = false;
  // When set, the value's text in place of `valor`, borrowed (it must outlive the write): a large value is
  // not copied.
  const std::string* externo = nullptr;
  std::string_view texto() const { return externo ? std::string_view(*externo) : std::string_view(valor); }
};

// The object with those members set or removed, keys kept in byte order; `substituicoes` must be sorted by
// key with each key once. Compact between members.
std::string com_membros(const std::vector<MembroDeTopo>& membros, const std::vector<Substituicao>& substituicoes);
// The same, appended to `saida`.
void escrever_com_membros(std::string& saida, const std::vector<MembroDeTopo>& membros,
                          const std::vector<Substituicao>& substituicoes);

// A text as a JSON string literal, as the JSON writer escapes it.
std::string como_texto_json(std::string_view texto);

}  // namespace quorla::banco
