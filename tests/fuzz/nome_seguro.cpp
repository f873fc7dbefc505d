// The safe file name of any text keeps its promises: a non-empty name of valid UTF-8 with no separator,
// reserved or control character, never "." or "..", not starting with a dot, at most 120 characters and
// 255 bytes. (White space uncovered by the trimming of dots stays, so the rule is not idempotent.)
#include <cstdint>
#include <cstdlib>

#include "base/nome_seguro.h"
#include "base/utf8.h"

using namespace quorla;

namespace {

bool proibido(char32_t c) {
  return c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
         c == '|' || c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

void exigir(bool condicao) {
  if (!condicao) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  const std::string nome = nome_seguro(std::string_view(reinterpret_cast<const char*>(dados), tamanho));
  exigir(!nome.empty() && nome.size() <= 255);
  exigir(utf8::substituido(nome) == nome);
  const auto cps = utf8::decodificar(nome);
  exigir(cps.size() <= 120);
  for (char32_t c : cps) exigir(!proibido(c));
  exigir(cps.front() != '.');
  return 0;
}
