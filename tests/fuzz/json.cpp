// The guarded JSON parser on any bytes: it answers a value or a text, never throws or overflows, reads
// directly what nlohmann reads (the same value, or the same error), and what it accepts serialises (as
// nlohmann's own writer writes it) and parses back to the same value. A text that the store's splicing takes
// as the writer's own is exactly what the writer writes for that value.
#include <cstdint>
#include <cstdlib>

#include "banco/objeto_json.h"
#include "base/json.h"

using namespace quorla;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
  ChavesRepetidas repetidas;
  auto v = ler_json(texto, &repetidas);
  // Without the repeated keys the direct reader answers, or leaves the text to nlohmann: the same answer.
  auto direto = ler_json(texto);
  if (direto.ok() != v.ok()) std::abort();
  if (direto.ok() && (*direto != *v || direto->type() != v->type() || escrever_json(*direto) != escrever_json(*v))) {
    std::abort();
  }
  if (!direto.ok() && direto.erro() != v.erro()) std::abort();
  std::vector<banco::MembroDeTopo> membros;
  if (banco::membros_canonicos(texto, membros) && (!v || escrever_json(*v) != texto)) std::abort();
  if (!v) {
    if (v.erro().empty()) std::abort();
    return 0;
  }
  if (escrever_json(*v) != v->dump(-1, ' ', false, Json::error_handler_t::replace)) std::abort();
  auto de_novo = ler_json(escrever_json(*v));
  if (!de_novo || *de_novo != *v) std::abort();
  return 0;
}
