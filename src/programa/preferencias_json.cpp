/*
 * Converts preferences between JSON and the struct: reading accepts an object or a positional
 * array, writing gives an object. Both input forms start from the defaults and overwrite what the
 * value supplies, and a rejected value yields a failure rather than a half-filled struct.
 */
#include "programa/preferencias.h"

#include <array>

namespace quorla {
namespace {
// The order is a contract: an index here selects the member in campo and the position in the array
// form.
constexpr std::array<const char*, 3> chaves = {"abrirEscondido", "fecharEsconde", "iconeBandeja"};

bool& campo(Preferencias& p, size_t i) {
  return i == 0 ? p.abrirEscondido : i == 1 ? p.fecharEsconde : p.iconeBandeja;
}
}  // namespace

Resultado<Preferencias> preferencias_de_json(const Json& valor, const std::set<std::string>& repetidas) {
  Preferencias p;
  if (valor.is_object()) {
    for (size_t i = 0; i < chaves.size(); ++i) {
      // Has to come from `repetidas`, because a parsed object holds each key once and no longer
      // shows the repetition.
      if (repetidas.count(chaves[i])) return falha(std::string("campo `") + chaves[i] + "` repetido");
      auto it = valor.find(chaves[i]);
      if (it == valor.end()) continue;
      if (!it->is_boolean()) return falha(std::string("campo `") + chaves[i] + "` deve ser true ou false");
      campo(p, i) = it->get<bool>();
    }
    return p;
  }
  if (valor.is_array()) {
    // A shorter array is fine: [false] sets abrirEscondido to false and leaves the other two true.
    if (valor.size() > chaves.size()) return falha("mais de três valores em Preferencias");
    for (size_t i = 0; i < valor.size(); ++i) {
      if (!valor[i].is_boolean()) return falha("os valores de Preferencias devem ser true ou false");
      campo(p, i) = valor[i].get<bool>();
    }
    return p;
  }
  return falha("tipo inválido: esperado Preferencias (objeto ou lista)");
}

JsonOrdenado preferencias_em_json(const Preferencias& p) {
  JsonOrdenado o = JsonOrdenado::object();
  o["abrirEscondido"] = p.abrirEscondido;
  o["fecharEsconde"] = p.fecharEsconde;
  o["iconeBandeja"] = p.iconeBandeja;
  return o;
}

}  // namespace quorla
