#include "base/nome_seguro.h"

#include <vector>

#include "base/utf8.h"

namespace quorla {
namespace {

constexpr size_t maximo_de_caracteres = 120;
// The longest file name that Linux file systems accept.
constexpr size_t maximo_de_bytes = 255;

bool proibido(char32_t c) {
  switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
  }
}

// Bidirectional embeddings, overrides and isolates: "foto\u202Egpj.exe" shows as "fotoexe.jpg", so they are
// dropped and the name reads as it is stored.
bool controle_bidi(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// Unicode White_Space.
bool espaco(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

template <class F>
void aparar(std::vector<char32_t>& v, F tirar) {
  size_t ini = 0, fim = v.size();
  while (ini < fim && tirar(v[ini])) ++ini;
  while (fim > ini && tirar(v[fim - 1])) --fim;
  v = std::vector<char32_t>(v.begin() + static_cast<long>(ini), v.begin() + static_cast<long>(fim));
}

}  // namespace

std::string nome_seguro(std::string_view nome) {
  auto cps = utf8::decodificar(nome);
  std::erase_if(cps, controle_bidi);
  for (char32_t& c : cps)
    if (proibido(c)) c = '_';
  aparar(cps, espaco);
  aparar(cps, [](char32_t c) { return c == '.'; });
  if (cps.empty()) return "arquivo";

  std::string r;
  size_t n = 0;
  for (char32_t c : cps) {
    if (n == maximo_de_caracteres) break;
    std::string um;
    utf8::codificar(c, um);
    if (r.size() + um.size() > maximo_de_bytes) break;
    r += um;
    ++n;
  }
  return r;
}

}  // namespace quorla
