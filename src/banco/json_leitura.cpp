/*
 * Reads JSON of unknown shape without throwing on a mismatch: the lookups by name all start at
 * membro, which gives null for a non-object or a missing name, and then test the kind before
 * taking the value. Pointers and references handed back point into the caller's own JSON or
 * strings, so they must not outlive them.
 */
#include "banco/json_leitura.h"

#include <limits>

namespace quorla::banco {

const Json* membro(const Json& valor, std::string_view nome) {
  if (!valor.is_object()) return nullptr;
  auto it = valor.find(nome);
  return it == valor.end() ? nullptr : &*it;
}

std::optional<std::string> texto_de(const Json& valor, std::string_view nome) {
  const Json* m = membro(valor, nome);
  if (m == nullptr || !m->is_string()) return std::nullopt;
  return m->get<std::string>();
}

const std::string* texto_em(const Json& valor, std::string_view nome) {
  const Json* m = membro(valor, nome);
  return m && m->is_string() ? m->get_ptr<const std::string*>() : nullptr;
}

bool mesmo_texto(const Json& a, const Json& b, std::string_view nome) {
  const std::string* x = texto_em(a, nome);
  const std::string* y = texto_em(b, nome);
  // With a null on either side the pointers themselves are compared: a number against a missing
  // member is equal (both null), a text against null is not.
  return x && y ? *x == *y : x == y;
}

Json lista_de(const Json& valor, std::string_view nome) {
  const Json* m = membro(valor, nome);
  if (m == nullptr || !m->is_array()) return Json::array();
  return *m;
}

std::optional<int64_t> inteiro(const Json& v) {
  // Tested first because is_number_integer also holds for unsigned values: 9223372036854775808
  // would otherwise reach the signed get below and come out negative.
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  return std::nullopt;
}

std::optional<int64_t> inteiro_de(const Json& valor, std::string_view nome) {
  const Json* m = membro(valor, nome);
  if (m == nullptr) return std::nullopt;
  return inteiro(*m);
}

bool verdadeiro(const Json& valor, std::string_view nome) {
  const Json* m = membro(valor, nome);
  return m != nullptr && m->is_boolean() && m->get<bool>();
}

bool presente(const Json& valor, std::string_view nome) {
  const Json* m = membro(valor, nome);
  return m != nullptr && !m->is_null();
}

int comparar_textos(std::string_view a, std::string_view b) {
  // std::string_view compares with char_traits<char>, whose lt is specified as unsigned comparison.
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

const std::string& maior_texto(const std::string& a, const std::string& b) {
  return comparar_textos(a, b) >= 0 ? a : b;
}

}  // namespace quorla::banco
