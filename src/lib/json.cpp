#include "lib/json.h"

#include <vector>

namespace quorla {
namespace {

// nlohmann's DOM builder on its plain SAX path (its per-value callback parses some twenty times slower),
// counting the nesting on the way and, when asked, the keys given twice.
class Leitor : public nlohmann::detail::json_sax_dom_parser<Json> {
  using Base = nlohmann::detail::json_sax_dom_parser<Json>;

 public:
  Leitor(Json& raiz, ChavesRepetidas* repetidas) : Base(raiz, /*allow_exceptions=*/true), repetidas_(repetidas) {}

  bool start_object(std::size_t n) {
    if (!entrar()) return false;
    if (repetidas_) abertos_.emplace_back();
    return Base::start_object(n);
  }
  bool end_object() {
    --profundidade_;
    if (repetidas_ && !abertos_.empty()) abertos_.pop_back();
    return Base::end_object();
  }
  bool start_array(std::size_t n) { return entrar() && Base::start_array(n); }
  bool end_array() {
    --profundidade_;
    return Base::end_array();
  }
  bool key(std::string& k) {
    if (repetidas_ && !abertos_.empty()) {
      bool nova = abertos_.back().insert(k).second;
      if (profundidade_ == 1) {
        topo_ = k;
        if (!nova) repetidas_->no_topo.insert(k);
      } else if (!nova) {
        repetidas_->abaixo[topo_].insert(k);
      }
    }
    return Base::key(k);
  }

  bool funda() const { return funda_; }

 private:
  bool entrar() {
    if (++profundidade_ <= profundidade_maxima_json) return true;
    funda_ = true;
    return false;
  }

  ChavesRepetidas* repetidas_;
  int profundidade_ = 0;
  bool funda_ = false;
  std::string topo_;                            // the top-level key being read
  std::vector<std::set<std::string>> abertos_;  // keys seen in each open object
};

// `analisar(leitor)` runs nlohmann's strict SAX parse of the input into the reader.
template <class Analisar>
Resultado<Json> ler_json_com(Analisar analisar, ChavesRepetidas* repetidas) {
  Json raiz;
  Leitor leitor(raiz, repetidas);
  try {
    bool ok = analisar(leitor);
    if (leitor.funda()) return falha("JSON aninhado demais (mais de 512 níveis)");
    if (!ok || leitor.is_errored()) return falha("JSON inválido");
  } catch (const Json::exception& e) {
    return falha(e.what());
  }
  return raiz;
}

}  // namespace

Resultado<Json> ler_json(std::string_view texto, ChavesRepetidas* repetidas) {
  return ler_json_com(
      [&](Leitor& l) {
        return Json::sax_parse(texto.begin(), texto.end(), &l, nlohmann::detail::input_format_t::json, /*strict=*/true);
      },
      repetidas);
}

Resultado<Json> ler_json(std::istream& fluxo) {
  return ler_json_com(
      [&](Leitor& l) { return Json::sax_parse(fluxo, &l, nlohmann::detail::input_format_t::json, /*strict=*/true); },
      nullptr);
}

std::string escrever_json(const Json& valor) {
  return valor.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace quorla
