#include "base/json.h"

#include <charconv>
#include <cstring>
#include <streambuf>
#include <cstdint>
#include <vector>

#include "base/json_direto.h"
#include "base/utf8.h"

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

// nlohmann's error names the token it stopped at, whole: a 100 MB argument would come back as a 100 MB text,
// and a token cut inside a character is not UTF-8 (the page's call could not even be rejected with it). The
// token is cut to its first characters and the text made valid UTF-8.
constexpr size_t caracteres_do_trecho = 32;

std::string texto_de_erro(std::string_view e) {
  // nlohmann quotes the token in single quotes ("last read: '...'", "number overflow parsing '...'").
  std::string curto(e);
  const size_t ini = e.find('\'');
  const size_t fim = e.rfind('\'');
  if (ini != std::string_view::npos && fim > ini) {
    auto trecho = utf8::decodificar(e.substr(ini + 1, fim - ini - 1));
    const bool cortado = trecho.size() > caracteres_do_trecho;
    if (cortado) trecho.resize(caracteres_do_trecho);
    curto = std::string(e.substr(0, ini + 1)) + utf8::codificar(trecho) + (cortado ? "…" : "") +
            std::string(e.substr(fim));
  }
  return utf8::substituido(curto);
}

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
    return falha(texto_de_erro(e.what()));
  }
  return raiz;
}

// nlohmann takes a NUL byte for the end of the input, so "{...}\0anything" would read as "{...}". No JSON text
// holds one (not even inside a string), so a NUL anywhere is refused as trailing bytes would be.
Falha nulo_em(size_t posicao) {
  return falha("JSON inválido: byte nulo na posição " + std::to_string(posicao + 1));
}

// A stream as it is, noting whether a NUL byte went through.
class SemNulo : public std::streambuf {
 public:
  explicit SemNulo(std::streambuf* origem) : origem_(origem) {}
  bool viu_nulo() const { return nulo_ >= 0; }
  long long posicao_do_nulo() const { return nulo_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    std::streamsize n = origem_->sgetn(buf_, sizeof buf_);
    if (n <= 0) return traits_type::eof();
    if (nulo_ < 0) {
      if (const void* z = std::memchr(buf_, '\0', static_cast<size_t>(n)))
        nulo_ = lidos_ + (static_cast<const char*>(z) - buf_);
    }
    lidos_ += n;
    setg(buf_, buf_, buf_ + n);
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::streambuf* origem_;
  char buf_[1 << 16];
  long long lidos_ = 0;
  long long nulo_ = -1;
};

}  // namespace

Resultado<Json> ler_json(std::string_view texto, ChavesRepetidas* repetidas) {
  if (const void* z = std::memchr(texto.data(), '\0', texto.size()))
    return nulo_em(static_cast<size_t>(static_cast<const char*>(z) - texto.data()));
  // The common case, read directly; whatever that reader leaves (errors included) nlohmann reads.
  if (repetidas == nullptr) {
    if (auto v = ler_json_direto(texto)) return std::move(*v);
  }
  return ler_json_com(
      [&](Leitor& l) {
        return Json::sax_parse(texto.begin(), texto.end(), &l, nlohmann::detail::input_format_t::json, /*strict=*/true);
      },
      repetidas);
}

Resultado<Json> ler_json(std::istream& fluxo) {
  SemNulo filtro(fluxo.rdbuf());
  std::istream filtrado(&filtro);
  auto r = ler_json_com(
      [&](Leitor& l) { return Json::sax_parse(filtrado, &l, nlohmann::detail::input_format_t::json, /*strict=*/true); },
      nullptr);
  // nlohmann stopped at the NUL: the rest, whatever it is, was never looked at.
  if (filtro.viu_nulo()) return nulo_em(static_cast<size_t>(filtro.posicao_do_nulo()));
  return r;
}

namespace {

// nlohmann's compact writer, byte for byte, without its per-character escaping loop over texts that need
// none: plain runs are copied whole. A text that is not valid UTF-8, a floating-point number and the kinds
// a parse never makes go through nlohmann itself.
class Escritor {
 public:
  explicit Escritor(std::string& saida) : s_(saida) {}

  void valor(const Json& v) {
    switch (v.type()) {
      case Json::value_t::null: s_ += "null"; return;
      case Json::value_t::boolean: s_ += v.get<bool>() ? "true" : "false"; return;
      case Json::value_t::number_integer: inteiro(v.get<int64_t>()); return;
      case Json::value_t::number_unsigned: inteiro(v.get<uint64_t>()); return;
      case Json::value_t::string: texto(*v.get_ptr<const std::string*>()); return;
      case Json::value_t::array: {
        s_ += '[';
        bool primeiro = true;
        for (const auto& e : v) {
          if (!primeiro) s_ += ',';
          primeiro = false;
          valor(e);
        }
        s_ += ']';
        return;
      }
      case Json::value_t::object: {
        s_ += '{';
        bool primeiro = true;
        for (const auto& [chave, e] : v.items()) {
          if (!primeiro) s_ += ',';
          primeiro = false;
          texto(chave);
          s_ += ':';
          valor(e);
        }
        s_ += '}';
        return;
      }
      default: s_ += v.dump(-1, ' ', false, Json::error_handler_t::replace); return;
    }
  }

 private:
  template <class N>
  void inteiro(N n) {
    char b[24];
    auto [fim, erro] = std::to_chars(b, b + sizeof b, n);
    s_.append(b, fim);
  }

  // The writer's escapes: the quote, the backslash, five control characters by letter and the others as
  // \u00xx in lower case; every other byte as it is.
  void texto(const std::string& t) {
    const size_t inicio = s_.size();
    s_ += '"';
    size_t i = 0, corrido = 0;  // [corrido, i) is plain and not yet copied
    auto copiar = [&] { s_.append(t, corrido, i - corrido); };
    while (i < t.size()) {
      const auto c = static_cast<unsigned char>(t[i]);
      if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
        ++i;
        continue;
      }
      if (c >= 0x80) {
        const size_t n = utf8::sequencia_longa(t, i);
        if (n == 0) {  // the writer replaces what does not decode: left to it
          s_.resize(inicio);
          s_ += Json(t).dump(-1, ' ', false, Json::error_handler_t::replace);
          return;
        }
        i += n;
        continue;
      }
      copiar();
      static constexpr char hex[] = "0123456789abcdef";
      switch (c) {
        case '"': s_ += "\\\""; break;
        case '\\': s_ += "\\\\"; break;
        case '\b': s_ += "\\b"; break;
        case '\t': s_ += "\\t"; break;
        case '\n': s_ += "\\n"; break;
        case '\f': s_ += "\\f"; break;
        case '\r': s_ += "\\r"; break;
        default: s_ += "\\u00"; s_ += hex[c >> 4]; s_ += hex[c & 0xF]; break;
      }
      corrido = ++i;
    }
    copiar();
    s_ += '"';
  }


  std::string& s_;
};

}  // namespace

std::string escrever_json(const Json& valor) {
  std::string s;
  Escritor(s).valor(valor);
  return s;
}

}  // namespace quorla
