// The preferences file's reader on any text, and the command argument's lenient form on any JSON value:
// neither throws, and a value read writes back to a text that reads the same.
#include <cstdint>
#include <cstdlib>

#include "programa/preferencias.h"

using namespace quorla;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
  const Preferencias do_arquivo = preferencias_do_arquivo(texto);
  if (preferencias_do_arquivo(texto_de_preferencias(do_arquivo)) != do_arquivo) std::abort();

  ChavesRepetidas repetidas;
  auto v = ler_json(texto, &repetidas);
  if (!v) return 0;
  auto do_argumento = preferencias_de_json(*v, repetidas.no_topo);
  if (do_argumento && preferencias_do_arquivo(texto_de_preferencias(*do_argumento)) != *do_argumento) std::abort();
  return 0;
}
