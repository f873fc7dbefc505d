#include "base/json_em_partes.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <string>
#include <string_view>

namespace quorla {
namespace {

// The bytes read so far and not yet handed to the parser, with `p` the next byte to look at.
class Partes {
 public:
  explicit Partes(std::streambuf& fluxo) : fluxo_(fluxo) {}

  // The byte at `p` + k, reading more of the stream when needed; -1 at the end.
  int olhar(size_t k = 0) {
    while (p_ + k >= b_.size()) {
      if (!ler_mais()) return -1;
    }
    return static_cast<unsigned char>(b_[p_ + k]);
  }
  void avancar(size_t n = 1) { p_ += n; }

  void espacos() {
    for (int c = olhar(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = olhar()) ++p_;
  }

  // The text of the value that starts at `p`, moving past it: a string to its closing quote, an object or
  // an array to its closing bracket (outside strings), anything else up to the next delimiter. Only its
  // extent is found here; the parser checks it. False when the stream ends inside it or it nests past
  // `nivel_maximo` levels.
  bool valor(std::string_view& texto, int nivel_maximo) {
    marca_ = p_;  // kept while the stream is read on
    int c = olhar();
    if (c == '"') {
      ++p_;
      if (!resto_do_texto()) return false;
    } else if (c == '{' || c == '[') {
      int nivel = 0;
      for (;;) {
        if (p_ >= b_.size() && !ler_mais()) return false;
        const char d = b_[p_++];
        if (d == '"') {
          if (!resto_do_texto()) return false;
        } else if (d == '{' || d == '[') {
          if (++nivel > nivel_maximo) return false;
        } else if ((d == '}' || d == ']') && --nivel == 0) {
          break;
        }
      }
    } else {
      for (c = olhar(); c >= 0 && !delimitador(c); c = olhar()) ++p_;
    }
    texto = std::string_view(b_).substr(marca_, p_ - marca_);
    const bool algo = p_ > marca_;
    marca_ = sem_marca;
    return algo;
  }

  // Everything from `p` to the end of the stream.
  std::string_view resto() {
    marca_ = p_;
    while (ler_mais()) {
    }
    auto r = std::string_view(b_).substr(marca_);
    p_ = b_.size();
    marca_ = sem_marca;
    return r;
  }

  bool viu_nulo() const { return nulo_; }

 private:
  static bool delimitador(int c) {
    return c == ',' || c == '}' || c == ']' || c == ':' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' ||
           c == '{' || c == '[';
  }

  // From after an opening quote to past its closing one; a backslash takes the byte after it along. Runs
  // without either are crossed eight bytes at a time.
  bool resto_do_texto() {
    constexpr uint64_t uns = 0x0101010101010101ULL, altos = 0x8080808080808080ULL;
    auto zeros = [](uint64_t v) { return (v - uns) & ~v & altos; };
    for (;;) {
      while (p_ < b_.size()) {
        while (p_ + 8 <= b_.size()) {
          uint64_t oito;
          std::memcpy(&oito, b_.data() + p_, 8);
          // Only the lowest flag is sure (a borrow may flag bytes above it); none means neither byte is there.
          const uint64_t achados = zeros(oito ^ ('"' * uns)) | zeros(oito ^ ('\\' * uns));
          if (achados == 0) {
            p_ += 8;
            continue;
          }
          p_ += static_cast<size_t>(std::countr_zero(achados) / 8);
          break;
        }
        if (p_ >= b_.size()) break;
        const char c = b_[p_];
        if (c == '"') {
          ++p_;
          return true;
        }
        p_ += c == '\\' ? 2 : 1;
      }
      if (!ler_mais()) return false;
    }
  }

  // The next block of the stream. What was looked at and is not marked is let go first, so white space or
  // parts already parsed never pile up. A NUL byte ends the reading: no JSON text holds one, so the text is
  // refused there, as the parser stops there, without reading on.
  bool ler_mais() {
    if (fim_) return false;
    const size_t guardar = std::min(p_, marca_);
    if (guardar >= (size_t(1) << 16) && guardar > b_.size() / 2) {
      b_.erase(0, guardar);
      p_ -= guardar;
      if (marca_ != sem_marca) marca_ -= guardar;
    }
    char bloco[1 << 16];
    const std::streamsize n = fluxo_.sgetn(bloco, sizeof bloco);
    if (n <= 0 || std::memchr(bloco, '\0', static_cast<size_t>(n)) != nullptr) {
      fim_ = true;
      nulo_ = n > 0;
      return false;
    }
    b_.append(bloco, static_cast<size_t>(n));
    return true;
  }

  static constexpr size_t sem_marca = static_cast<size_t>(-1);

  std::streambuf& fluxo_;
  std::string b_;
  size_t p_ = 0;
  size_t marca_ = sem_marca;  // the start of the part being read, kept in the buffer
  bool fim_ = false;
  bool nulo_ = false;
};

static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");

Falha invalido() { return falha("JSON inválido"); }

}  // namespace

Resultado<Json> ler_json_em_partes(std::streambuf& fluxo, const ColetorDeElementos* coletor) {
  Partes t(fluxo);
  const int primeiro = t.olhar();
  t.espacos();
  if (t.olhar() != '{') {
    // Not an object: read whole and parsed as one. Leading white space stands as one space, so that a byte
    // order mark counts only at the very start, as the parser reads it; a NUL byte refuses the text.
    const bool com_espaco = primeiro != t.olhar();
    std::string texto = com_espaco ? " " : "";
    texto += t.resto();
    if (t.viu_nulo()) return invalido();
    return ler_json(texto);
  }
  t.avancar();
  Json doc = Json::object();
  t.espacos();
  if (t.olhar() == '}') {
    t.avancar();
  } else {
    for (;;) {
      t.espacos();
      std::string_view texto;
      if (t.olhar() != '"' || !t.valor(texto, 0)) return invalido();
      auto chave = ler_json(texto);
      if (!chave) return chave.falha();
      std::string nome = chave->get<std::string>();
      t.espacos();
      if (t.olhar() != ':') return invalido();
      t.avancar();
      t.espacos();
      if (t.olhar() == '[') {
        // An array member, element by element: each at the third level, under the top object and the array.
        t.avancar();
        Json lista = Json::array();
        if (coletor && coletor->comeca) coletor->comeca(nome);
        t.espacos();
        if (t.olhar() == ']') {
          t.avancar();
        } else {
          for (;;) {
            t.espacos();
            if (!t.valor(texto, profundidade_maxima_json - 2)) return invalido();
            auto elemento = ler_json(texto);
            if (!elemento) return elemento.falha();
            if (!coletor || !coletor->toma || !coletor->toma(nome, *elemento)) lista.push_back(std::move(*elemento));
            t.espacos();
            const int c = t.olhar();
            t.avancar();
            if (c == ']') break;
            if (c != ',') return invalido();
          }
        }
        doc[nome] = std::move(lista);
      } else {
        if (!t.valor(texto, profundidade_maxima_json - 1)) return invalido();
        auto valor = ler_json(texto);
        if (!valor) return valor.falha();
        doc[nome] = std::move(*valor);
      }
      t.espacos();
      const int c = t.olhar();
      t.avancar();
      if (c == '}') break;
      if (c != ',') return invalido();
    }
  }
  t.espacos();
  if (t.olhar() >= 0) return invalido();
  return doc;
}

}  // namespace quorla
