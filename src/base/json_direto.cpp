/*
 * Reads a JSON text by recursive descent, with one cursor over the view and no separate token
 * stage. A value is chosen by its first byte and built in place in the document; objects and
 * arrays call back into the same choice for what they hold. Each reading step starts with the
 * cursor on its first byte and, on success, leaves it just past the last one. A false from any
 * step passes straight up, and the half-built value is dropped with it.
 */
#include "base/json_direto.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/trechos_json.h"
#include "base/utf8.h"

namespace quorla {
namespace {

// Good for one text only: after a failure neither the cursor nor the depth is put back.
class Leitor {
 public:
  explicit Leitor(std::string_view t) : t_(t) {}

  bool documento(Json& saida) {
    espacos();
    if (!valor(saida)) return false;
    espacos();
    // Anything but white space after the value refuses the text, so "1 2" fails here.
    return p_ == t_.size();
  }

 private:
  void espacos() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r')) ++p_;
  }
  bool eh(char c) const { return p_ < t_.size() && t_[p_] == c; }

  bool valor(Json& v) {
    if (p_ >= t_.size()) return false;
    switch (t_[p_]) {
      case '{': return objeto(v);
      case '[': return lista(v);
      case '"': {
        std::string s;
        if (!texto(s)) return false;
        v = std::move(s);
        return true;
      }
      case 't': return literal("true", v, Json(true));
      case 'f': return literal("false", v, Json(false));
      case 'n': return literal("null", v, Json());
      default: return numero(v);
    }
  }

  bool literal(std::string_view l, Json& v, Json valor) {
    // A longer word such as "truex" passes here; the caller then finds the x where a delimiter or
    // the end is due.
    if (t_.substr(p_, l.size()) != l) return false;
    p_ += l.size();
    v = std::move(valor);
    return true;
  }

  // The parser's nesting limit: deeper documents are its own error.
  bool entrar() { return ++profundidade_ <= profundidade_maxima_json; }

  bool objeto(Json& v) {
    if (!entrar()) return false;
    ++p_;
    v = Json::object();
    auto& membros = *v.get_ptr<Json::object_t*>();
    espacos();
    // The depth comes down only on success, since a failure ends the whole reading.
    if (eh('}')) return ++p_, --profundidade_, true;
    for (;;) {
      espacos();
      std::string chave;
      // A key is required after each comma, so {"a":1,} is refused.
      if (!eh('"') || !texto(chave)) return false;
      espacos();
      if (!eh(':')) return false;
      ++p_;
      espacos();
      // Map nodes stay put, so this reference holds while the nested value is read into it.
      Json& destino = membros[std::move(chave)];  // a key given twice keeps its last value, as the parser does
      destino = Json();
      if (!valor(destino)) return false;
      espacos();
      if (eh('}')) return ++p_, --profundidade_, true;
      if (!eh(',')) return false;
      ++p_;
    }
  }

  bool lista(Json& v) {
    if (!entrar()) return false;
    ++p_;
    v = Json::array();
    auto& elementos = *v.get_ptr<Json::array_t*>();
    espacos();
    if (eh(']')) return ++p_, --profundidade_, true;
    for (;;) {
      espacos();
      elementos.emplace_back();
      // The reference from back() is done with before the next emplace_back can move the elements.
      // After a trailing comma, as in [1,], the bracket reaches numero, which refuses it.
      if (!valor(elementos.back())) return false;
      espacos();
      if (eh(']')) return ++p_, --profundidade_, true;
      if (!eh(',')) return false;
      ++p_;
    }
  }

  bool texto(std::string& s) {
    ++p_;  // the opening quote
    // Start of the run not yet copied. With ab\ncd, "ab" is copied at the backslash, the escape
    // adds its newline, and "cd" is copied at the closing quote.
    size_t corrido = p_;
    for (;;) {
      while (p_ + 8 <= t_.size()) {
        uint64_t oito;
        std::memcpy(&oito, t_.data() + p_, 8);
        const uint64_t fins = fins_de_trecho(oito);
        if (fins) {
          // Turns the lowest flagged bit into a byte offset: bit 23 gives 2. The tests below look
          // at the byte itself, and also handle the last seven bytes or fewer.
          p_ += static_cast<size_t>(std::countr_zero(fins) / 8);
          break;
        }
        p_ += 8;
      }
      if (p_ >= t_.size()) return false;
      const auto c = static_cast<unsigned char>(t_[p_]);
      if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
        ++p_;
        continue;
      }
      if (c == '"') {
        s.append(t_.data() + corrido, p_ - corrido);
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        // The sequence stays in the current run and is copied with it.
        if (!utf8()) return false;
        continue;
      }
      s.append(t_.data() + corrido, p_ - corrido);
      if (!escape(s)) return false;
      corrido = p_;
    }
  }

  bool escape(std::string& s) {
    if (++p_ >= t_.size()) return false;
    const char e = t_[p_++];
    switch (e) {
      case '"': s += '"'; return true;
      case '\\': s += '\\'; return true;
      case '/': s += '/'; return true;
      case 'b': s += '\b'; return true;
      case 'f': s += '\f'; return true;
      case 'n': s += '\n'; return true;
      case 'r': s += '\r'; return true;
      case 't': s += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    auto u = hex4(t_, p_);
    if (!u || (*u >= 0xDC00 && *u <= 0xDFFF)) return false;  // a low surrogate alone
    uint32_t cp = *u;
    if (cp >= 0xD800 && cp <= 0xDBFF) {  // must pair with a low one
      if (t_.substr(p_, 2) != "\\u") return false;
      p_ += 2;
      auto baixo = hex4(t_, p_);
      if (!baixo || *baixo < 0xDC00 || *baixo > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (*baixo - 0xDC00);
    }
    utf8::codificar(cp, s);
    return true;
  }

  // One well-formed UTF-8 sequence of two bytes or more.
  bool utf8() {
    const size_t n = utf8::sequencia_longa(t_, p_);
    p_ += n;
    return n != 0;
  }

  bool digitos() {
    const size_t inicio = p_;
    while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9') ++p_;
    return p_ > inicio;
  }

  // As the parser keeps numbers: a negative integer as a signed one, any other integer as an unsigned one,
  // the rest as a double, each correctly rounded. What does not fit is left to the parser's own rules.
  bool numero(Json& v) {
    const size_t inicio = p_;
    const bool negativo = eh('-');
    if (negativo) ++p_;
    // A leading zero stands alone: in "01" the 1 is left over and the caller refuses it.
    if (eh('0')) ++p_;
    else if (!digitos()) return false;
    bool inteiro = true;
    if (eh('.')) {
      ++p_;
      if (!digitos()) return false;
      inteiro = false;
    }
    if (eh('e') || eh('E')) {
      ++p_;
      if (eh('+') || eh('-')) ++p_;
      if (!digitos()) return false;
      // An exponent alone makes a double too: 1e2 is kept as 100.0.
      inteiro = false;
    }
    const char* a = t_.data() + inicio;
    const char* z = t_.data() + p_;
    if (inteiro && negativo) {
      int64_t n;
      auto [fim, erro] = std::from_chars(a, z, n);
      if (erro != std::errc() || fim != z) return false;
      v = n;
    } else if (inteiro) {
      uint64_t n;
      auto [fim, erro] = std::from_chars(a, z, n);
      // 18446744073709551616 is one past the largest uint64_t, so it ends here.
      if (erro != std::errc() || fim != z) return false;
      v = n;
    } else {
      double d;
      auto [fim, erro] = std::from_chars(a, z, d);
      if (erro != std::errc() || fim != z) return false;
      v = d;
    }
    return true;
  }

  std::string_view t_;
  size_t p_ = 0;
  int profundidade_ = 0;
};

}  // namespace

// The text "null" answers an optional holding a JSON null, which is distinct from none.
std::optional<Json> ler_json_direto(std::string_view texto) {
  Json v;
  if (!Leitor(texto).documento(v)) return std::nullopt;
  return v;
}

}  // namespace quorla
