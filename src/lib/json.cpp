#include "lib/json.h"

#include <set>
#include <string>
#include <vector>

namespace quorla {

Resultado<Json> ler_json(std::string_view texto, OpcoesDeLeitura opcoes) {
  bool funda = false;
  bool repetida = false;
  std::vector<std::set<std::string>> chaves;  // one set per open object
  auto observar = [&](int profundidade, Json::parse_event_t evento, Json& valor) -> bool {
    if (profundidade > profundidade_maxima_json) {
      funda = true;
      return false;
    }
    if (!opcoes.recusar_chave_repetida) return true;
    switch (evento) {
      case Json::parse_event_t::object_start:
        chaves.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!chaves.empty()) chaves.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!chaves.empty() && !chaves.back().insert(valor.get<std::string>()).second) repetida = true;
        break;
      default:
        break;
    }
    return true;
  };
  Json resultado;
  try {
    resultado = Json::parse(texto.begin(), texto.end(), observar, /*allow_exceptions=*/true);
  } catch (const Json::exception& e) {
    if (funda) return falha("JSON aninhado demais (mais de 512 níveis)");
    return falha(e.what());
  }
  if (funda) return falha("JSON aninhado demais (mais de 512 níveis)");
  if (repetida) return falha("JSON com chave repetida");
  return resultado;
}

std::string escrever_json(const Json& valor) {
  return valor.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace quorla
