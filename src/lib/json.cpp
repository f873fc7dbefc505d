#include "lib/json.h"

#include <vector>

namespace quorla {

Resultado<Json> ler_json(std::string_view texto, ChavesRepetidas* repetidas) {
  bool funda = false;
  std::string topo;                            // the top-level key being read
  std::vector<std::set<std::string>> abertos;  // keys seen in each open object
  auto observar = [&](int profundidade, Json::parse_event_t evento, Json& valor) -> bool {
    if (profundidade > profundidade_maxima_json) {
      funda = true;
      return false;
    }
    if (repetidas == nullptr) return true;
    switch (evento) {
      case Json::parse_event_t::object_start:
        abertos.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!abertos.empty()) abertos.pop_back();
        break;
      case Json::parse_event_t::key: {
        const auto& k = valor.get_ref<const std::string&>();
        bool nova = abertos.empty() || abertos.back().insert(k).second;
        if (profundidade == 1) {
          topo = k;
          if (!nova) repetidas->no_topo.insert(k);
        } else if (!nova) {
          repetidas->abaixo[topo].insert(k);
        }
        break;
      }
      default:
        break;
    }
    return true;
  };
  try {
    Json v = Json::parse(texto.begin(), texto.end(), observar, /*allow_exceptions=*/true);
    if (funda) return falha("JSON aninhado demais (mais de 512 níveis)");
    return v;
  } catch (const Json::exception& e) {
    if (funda) return falha("JSON aninhado demais (mais de 512 níveis)");
    return falha(e.what());
  }
}

std::string escrever_json(const Json& valor) {
  return valor.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace quorla
