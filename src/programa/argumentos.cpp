/*
 * Parses a command's argument text into one object, with any repeated keys noted beside it, and
 * words the errors for missing and invalid arguments.
 */
#include "programa/argumentos.h"

namespace quorla::argumentos {

Resultado<Objeto> ler_objeto(std::string_view texto, bool com_repetidas) {
  ChavesRepetidas repetidas;
  auto v = ler_json(texto, com_repetidas ? &repetidas : nullptr);
  if (!v) return v.falha();
  Objeto o;
  // JSON null counts as no arguments: `valores` keeps its default empty object, while `[1]` or
  // `"a"` is refused.
  if (v->is_object()) o.valores = std::move(*v);
  else if (!v->is_null()) return falha("os argumentos devem ser um objeto JSON");
  // Equal top-level keys keep the last value, as in any JSON object.
  o.repetidas = std::move(repetidas.abaixo);
  return o;
}

std::string texto_ausente(std::string_view comando, std::string_view chave) {
  return "comando " + std::string(comando) + ": falta o argumento `" + std::string(chave) + "`";
}

// For example "x", "id" and "esperado um inteiro" give "comando x: argumento `id` inválido:
// esperado um inteiro".
std::string texto_invalido(std::string_view comando, std::string_view chave, std::string_view motivo) {
  return "comando " + std::string(comando) + ": argumento `" + std::string(chave) + "` inválido: " +
         std::string(motivo);
}

}  // namespace quorla::argumentos
