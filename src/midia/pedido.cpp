/*
 * Turns one JSON value into a Pedido. An object and an array are first reduced to the same four
 * pointers into the argument, null where an object lacks the key, and one set of checks then reads
 * them, so a wrong type gives the same text in either shape.
 */
#include "midia/pedido.h"

namespace quorla::midia {
namespace {

// A member that may be text, null or absent.
Resultado<std::optional<std::string>> texto_opcional(const Json* v, const char* chave) {
  if (v == nullptr || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string()) return falha(std::string("campo `") + chave + "` de tipo inválido em struct Pedido");
  return std::optional<std::string>(v->get<std::string>());
}

Resultado<std::string> texto_exigido(const Json* v, const char* chave) {
  if (v == nullptr) return falha(std::string("falta o campo `") + chave + "` em struct Pedido");
  // An explicit null ends here as a wrong type, whereas texto_opcional takes it as no value.
  if (!v->is_string()) return falha(std::string("campo `") + chave + "` de tipo inválido em struct Pedido");
  return v->get<std::string>();
}

const Json* membro(const Json& o, const char* chave) {
  auto it = o.find(chave);
  return it == o.end() ? nullptr : &*it;
}

}  // namespace

Resultado<Pedido> pedido_do_argumento(const Json& valor) {
  const Json *id, *url, *mini, *mime;
  if (valor.is_object()) {
    id = membro(valor, "id");
    url = membro(valor, "url");
    mini = membro(valor, "thumbnailUrl");
    mime = membro(valor, "mimeType");
  } else if (valor.is_array()) {
    // An array has no names to go by, so a shorter or longer one is refused; an object may carry
    // extra keys, which are ignored.
    if (valor.size() != 4) return falha("struct Pedido com " + std::to_string(valor.size()) + " elementos, esperados 4");
    id = &valor[0];
    url = &valor[1];
    mini = &valor[2];
    mime = &valor[3];
  } else {
    return falha("tipo inválido: esperado struct Pedido");
  }
  // Checked in field order, so the first bad field decides the error text. An empty id passes
  // here.
  auto i = texto_exigido(id, "id");
  if (!i) return i.falha();
  auto u = texto_opcional(url, "url");
  if (!u) return u.falha();
  auto t = texto_opcional(mini, "thumbnailUrl");
  if (!t) return t.falha();
  auto m = texto_exigido(mime, "mimeType");
  if (!m) return m.falha();
  return Pedido{std::move(*i), std::move(*u), std::move(*t), std::move(*m)};
}

}  // namespace quorla::midia
