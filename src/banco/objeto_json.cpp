#include "banco/objeto_json.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/json.h"
#include "base/trechos_json.h"
#include "base/utf8.h"

namespace quorla::banco {

namespace {

// Byte order of keys, deciding on the first byte inline: most keys differ there.
int comparar_chaves(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty() && a[0] != b[0]) {
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]) ? -1 : 1;
  }
  return a.compare(b);
}

// A strict recursive-descent validator over one text; `p` advances past what it accepted. In canonical mode it
// accepts only the JSON writer's own form (see membros_canonicos).
class Leitor {
 public:
  Leitor(std::string_view t, bool canonico) : t_(t), canonico_(canonico) {}

  void espacos() {
    if (canonico_) return;
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r')) ++p_;
  }
  bool fim() const { return p_ >= t_.size(); }
  bool eh(char c) const { return p_ < t_.size() && t_[p_] == c; }
  size_t pos() const { return p_; }
  void avancar() { ++p_; }

  // `profundidade` is the value's level, the top object being 1: at most 512 levels, never more than the
  // parser takes, so the document path reads whatever is accepted here.
  bool valor(int profundidade) {
    if (profundidade > profundidade_maxima_json) return false;
    if (fim()) return false;
    switch (t_[p_]) {
      case '{': return objeto(profundidade);
      case '[': return lista(profundidade);
      case '"': return texto(nullptr);
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return numero();
    }
  }

  // A string; when `simples` is given, it tells whether the string had no escape.
  bool texto(bool* simples) {
    if (!eh('"')) return false;
    ++p_;
    bool sem_escape = true;
    while (p_ < t_.size()) {
      auto c = static_cast<unsigned char>(t_[p_]);
      if (c == '"') {
        ++p_;
        if (simples) *simples = sem_escape;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        sem_escape = false;
        if (++p_ >= t_.size()) return false;
        char e = t_[p_++];
        if (canonico_) {
          if (!escape_do_escritor(e)) return false;
          continue;
        }
        if (e == 'u') {
          auto u = hex4(t_, p_);
          if (!u) return false;
          if (*u >= 0xDC00 && *u <= 0xDFFF) return false;  // a low surrogate alone
          if (*u >= 0xD800 && *u <= 0xDBFF) {                // must pair with a low one
            if (t_.substr(p_, 2) != "\\u") return false;
            p_ += 2;
            auto baixo = hex4(t_, p_);
            if (!baixo || *baixo < 0xDC00 || *baixo > 0xDFFF) return false;
          }
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
          return false;
        }
        continue;
      }
      if (c < 0x80) {
        ++p_;
        // The common run of plain ASCII characters, eight at a time, up to the first byte that ends it.
        bool achado = false;
        while (!achado && p_ + 8 <= t_.size()) {
          uint64_t oito;
          std::memcpy(&oito, t_.data() + p_, 8);
          const uint64_t fins = fins_de_trecho(oito);
          achado = fins != 0;
          p_ += achado ? static_cast<size_t>(std::countr_zero(fins) / 8) : 8;
        }
        while (!achado && p_ < t_.size()) {
          auto d = static_cast<unsigned char>(t_[p_]);
          if (d == '"' || d == '\\' || d < 0x20 || d >= 0x80) break;
          ++p_;
        }
        continue;
      }
      if (!utf8()) return false;
    }
    return false;
  }

 private:
  // The writer escapes the quote, the backslash and control characters only: five of those by letter, the
  // others as \u00xx in lower case.
  bool escape_do_escritor(char e) {
    if (std::string_view("\"\\bfnrt").find(e) != std::string_view::npos) return true;
    if (e != 'u' || t_.substr(p_, 2) != "00" || p_ + 4 > t_.size()) return false;
    const char alto = t_[p_ + 2], baixo = t_[p_ + 3];
    if (alto != '0' && alto != '1') return false;
    const bool digito = baixo >= '0' && baixo <= '9';
    if (!digito && !(baixo >= 'a' && baixo <= 'f')) return false;
    const unsigned c = (alto == '1' ? 16u : 0u) + (digito ? unsigned(baixo - '0') : unsigned(baixo - 'a' + 10));
    if (c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D) return false;
    p_ += 4;
    return true;
  }


  bool literal(std::string_view l) {
    if (t_.substr(p_, l.size()) != l) return false;
    p_ += l.size();
    return true;
  }

  bool digitos() {
    size_t inicio = p_;
    while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9') ++p_;
    return p_ > inicio;
  }

  // Exponents are left to the document path, whose range checks are the reference.
  // In canonical mode only integers short enough for any integer kind the parser keeps (at most 18 digits),
  // and no "-0", which the writer writes as 0.
  bool numero() {
    const bool negativo = eh('-');
    if (negativo) ++p_;
    const size_t inicio = p_;
    if (eh('0')) ++p_;
    else if (!digitos()) return false;
    if (canonico_) return p_ - inicio <= 18 && !(negativo && t_[inicio] == '0') && !eh('.') && !eh('e') && !eh('E');
    if (eh('.')) {
      ++p_;
      if (!digitos()) return false;
    }
    return !(eh('e') || eh('E'));
  }

  bool objeto(int profundidade) {
    ++p_;
    espacos();
    if (eh('}')) return ++p_, true;
    std::string_view anterior;
    bool primeira = true;
    for (;;) {
      espacos();
      const size_t inicio = p_;
      bool simples = false;
      if (!texto(&simples)) return false;
      if (canonico_) {  // keys as the writer orders them, each once
        std::string_view chave = t_.substr(inicio + 1, p_ - inicio - 2);
        if (!simples || (!primeira && comparar_chaves(anterior, chave) >= 0)) return false;
        anterior = chave;
        primeira = false;
      }
      espacos();
      if (!eh(':')) return false;
      ++p_;
      espacos();
      if (!valor(profundidade + 1)) return false;
      espacos();
      if (eh('}')) return ++p_, true;
      if (!eh(',')) return false;
      ++p_;
    }
  }

  bool lista(int profundidade) {
    ++p_;
    espacos();
    if (eh(']')) return ++p_, true;
    for (;;) {
      espacos();
      if (!valor(profundidade + 1)) return false;
      espacos();
      if (eh(']')) return ++p_, true;
      if (!eh(',')) return false;
      ++p_;
    }
  }

  // One well-formed UTF-8 sequence of two bytes or more.
  bool utf8() {
    const size_t n = utf8::sequencia_longa(t_, p_);
    p_ += n;
    return n != 0;
  }

  std::string_view t_;
  bool canonico_;
  size_t p_ = 0;
};

}  // namespace

std::optional<std::vector<MembroDeTopo>> membros_de_topo(std::string_view t) {
  std::vector<MembroDeTopo> membros;
  if (!membros_de_topo(t, membros)) return std::nullopt;
  return membros;
}

namespace {

bool ler_membros(std::string_view t, std::vector<MembroDeTopo>& membros, bool canonico) {
  membros.clear();
  Leitor l(t, canonico);
  l.espacos();
  if (!l.eh('{')) return false;
  l.avancar();
  l.espacos();
  if (l.eh('}')) {
    l.avancar();
  } else {
    for (;;) {
      l.espacos();
      size_t inicio = l.pos();
      bool simples = false;
      if (!l.texto(&simples) || !simples) return false;
      std::string_view chave = t.substr(inicio + 1, l.pos() - inicio - 2);
      if (!membros.empty() && comparar_chaves(membros.back().chave, chave) >= 0) return false;  // order, no repeats
      l.espacos();
      if (!l.eh(':')) return false;
      l.avancar();
      l.espacos();
      inicio = l.pos();
      if (!l.valor(2)) return false;
      membros.push_back({chave, t.substr(inicio, l.pos() - inicio)});
      l.espacos();
      if (l.eh('}')) {
        l.avancar();
        break;
      }
      if (!l.eh(',')) return false;
      l.avancar();
    }
  }
  l.espacos();
  return l.fim();
}

}  // namespace

bool membros_de_topo(std::string_view t, std::vector<MembroDeTopo>& membros) { return ler_membros(t, membros, false); }

bool membros_canonicos(std::string_view t, std::vector<MembroDeTopo>& membros) { return ler_membros(t, membros, true); }

std::string com_membros(const std::vector<MembroDeTopo>& membros, const std::vector<Substituicao>& subs) {
  std::string s;
  escrever_com_membros(s, membros, subs);
  return s;
}

void escrever_com_membros(std::string& s, const std::vector<MembroDeTopo>& membros,
                          const std::vector<Substituicao>& subs) {
  size_t tamanho = s.size() + 2;
  for (const auto& m : membros) tamanho += m.chave.size() + m.valor.size() + 4;
  for (const auto& r : subs) tamanho += r.chave.size() + r.texto().size() + 4;
  if (s.capacity() < tamanho) s.reserve(std::max(tamanho, 2 * s.capacity()));
  s += '{';
  bool primeiro = true;
  auto escrever = [&](std::string_view chave, std::string_view valor) {
    if (!primeiro) s += ',';
    primeiro = false;
    s += '"';
    s += chave;
    s += "\":";
    s += valor;
  };
  // Members [de, ate) as stored. A member written compactly in the text (`"key":value`) and the compact ones
  // that follow it with only a comma between are the very bytes `escrever` would give: the run is copied at once.
  auto compacto = [](const MembroDeTopo& m) { return m.valor.data() == m.chave.data() + m.chave.size() + 2; };
  auto copiar = [&](size_t de, size_t ate) {
    while (de < ate) {
      if (!compacto(membros[de])) {
        escrever(membros[de].chave, membros[de].valor);
        ++de;
        continue;
      }
      size_t k = de;
      while (k + 1 < ate && compacto(membros[k + 1]) &&
             membros[k + 1].chave.data() == membros[k].valor.data() + membros[k].valor.size() + 2)
        ++k;
      if (!primeiro) s += ',';
      primeiro = false;
      const char* inicio = membros[de].chave.data() - 1;  // the key's opening quote
      s.append(inicio, size_t(membros[k].valor.data() + membros[k].valor.size() - inicio));
      de = k + 1;
    }
  };
  size_t i = 0;
  for (const auto& r : subs) {
    size_t k = i;
    while (k < membros.size() && comparar_chaves(membros[k].chave, r.chave) < 0) ++k;
    copiar(i, k);
    i = k;
    if (i < membros.size() && membros[i].chave == r.chave) ++i;  // replaced or removed
    if (!r.remover) escrever(r.chave, r.texto());
  }
  copiar(i, membros.size());
  s += '}';
}

Json valor_do_membro(std::string_view v) {
  if (v == "[]") return Json::array();
  if (v == "null") return Json();
  if (v.size() >= 2 && v.front() == '"' && v.find('\\') == std::string_view::npos) {
    return Json(std::string(v.substr(1, v.size() - 2)));
  }
  return Json::parse(v.begin(), v.end());
}

std::string como_texto_json(std::string_view texto) {
  // Printable ASCII needs no escape but for the quote and the backslash; the rest goes through the writer.
  bool simples = std::all_of(texto.begin(), texto.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
  if (!simples) return escrever_json(Json(std::string(texto)));
  std::string s;
  s.reserve(texto.size() + 2);
  s += '"';
  s += texto;
  s += '"';
  return s;
}

}  // namespace quorla::banco
