/*
 * Parses the JSON arguments of a command and words the failures about them. ler_objeto hands the
 * parser a callback that limits the depth and notes keys repeated inside nested objects, which the
 * parsed value alone would no longer show. The callback shares the result, the depth flag and a
 * stack of open objects with the function around it.
 */
#include "lib/argumentos.h"

namespace quorla::argumentos {

Resultado<Objeto> ler_objeto(std::string_view texto) {
  Objeto o;
  bool funda = false;
  std::string topo;                               // the top-level key being read
  std::vector<std::set<std::string>> abertos;      // keys seen in each open object
  auto observar = [&](int profundidade, Json::parse_event_t evento, Json& valor) -> bool {
    if (profundidade > profundidade_maxima_json) {
      // Returning false only discards the value and parsing goes on, so the flag carries the
      // reason to the checks after it.
      funda = true;
      return false;
    }
    switch (evento) {
      case Json::parse_event_t::object_start:
        abertos.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!abertos.empty()) abertos.pop_back();
        break;
      case Json::parse_event_t::key: {
        const auto& k = valor.get_ref<const std::string&>();
        if (profundidade == 1) {
          topo = k;  // equal top-level keys keep the last value, as in any JSON object
        } else if (!abertos.empty() && !abertos.back().insert(k).second) {
          // Filed under the top-level key however deep the repeat is: {"a":{"x":1,"x":2}} records
          // "x" under "a".
          o.repetidas[topo].insert(k);
        }
        break;
      }
      default:
        break;
    }
    return true;
  };
  try {
    Json v = Json::parse(texto.begin(), texto.end(), observar, true);
    if (funda) return falha("JSON aninhado demais (mais de 512 níveis)");
    // A null is accepted too and leaves `o.valores` as it was created.
    if (v.is_object()) o.valores = std::move(v);
    else if (!v.is_null()) return falha("os argumentos devem ser um objeto JSON");
  } catch (const Json::exception& e) {
    if (funda) return falha("JSON aninhado demais (mais de 512 níveis)");
    return falha(e.what());
  }
  return o;
}

std::string texto_ausente(std::string_view comando, std::string_view chave) {
  return "comando " + std::string(comando) + ": falta o argumento `" + std::string(chave) + "`";
}

std::string texto_invalido(std::string_view comando, std::string_view chave, std::string_view motivo) {
  return "comando " + std::string(comando) + ": argumento `" + std::string(chave) + "` inválido: " +
         std::string(motivo);
}

}  // namespace quorla::argumentos
