// Reading and writing "preferencias.json".
#include <array>
#include <string>

#include "base/arquivo_inteiro.h"
#include "porta/pasta_de_dados.h"
#include "programa/preferencias.h"

namespace quorla {
namespace {

constexpr const char* nome_do_arquivo = "preferencias.json";
constexpr const char* nome_temporario = "preferencias.json.tmp";
constexpr std::array<std::string_view, 3> chaves = {"abrirEscondido", "fecharEsconde", "iconeBandeja"};

bool so_espacos_json(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Parses one JSON value and collects the keys of the three that occur more than once in the top-level
// object. Only those matter: other keys, repeated or not, and keys of nested objects are skipped.
Resultado<Json> analisar(std::string_view texto, std::set<std::string>& repetidas) {
  // nlohmann skips a leading byte-order mark; the file allows nothing but the four blanks around the value.
  size_t i = 0;
  while (i < texto.size() && so_espacos_json(texto[i])) ++i;
  if (texto.substr(i).starts_with("\xEF\xBB\xBF")) return falha("marca de ordem de bytes");

  ChavesRepetidas todas;
  auto v = ler_json(texto, &todas);
  if (!v) return v.falha();
  for (auto c : chaves)
    if (todas.no_topo.count(std::string(c))) repetidas.insert(std::string(c));
  return v;
}

}  // namespace

Preferencias preferencias_do_arquivo(std::string_view texto) {
  std::set<std::string> repetidas;
  auto valor = analisar(texto, repetidas);
  // Scalars at the top are no preferences; the shared reader refuses them too.
  if (!valor || !(valor->is_object() || valor->is_array())) return Preferencias{};
  auto p = preferencias_de_json(*valor, repetidas);
  return p ? *p : Preferencias{};
}

Preferencias ler_preferencias(plataforma::Aplicativo& app) {
  auto pasta = pasta_de_dados(app);
  if (!pasta) return Preferencias{};
  auto texto = ler_arquivo_inteiro(*pasta / nome_do_arquivo);
  if (!texto) return Preferencias{};
  return preferencias_do_arquivo(*texto);
}

std::string texto_de_preferencias(const Preferencias& p) {
  auto linha = [](std::string_view chave, bool valor) {
    return "  \"" + std::string(chave) + "\": " + (valor ? "true" : "false");
  };
  return "{\n" + linha(chaves[0], p.abrirEscondido) + ",\n" + linha(chaves[1], p.fecharEsconde) + ",\n" +
         linha(chaves[2], p.iconeBandeja) + "\n}";
}

Feito gravar_arquivo_de_preferencias(plataforma::Aplicativo& app, const Preferencias& p) {
  auto pasta = pasta_de_dados(app);
  if (!pasta) return pasta.falha();
  const auto temporario = *pasta / nome_temporario;
  QUORLA_TENTAR(gravar_arquivo_inteiro(temporario, texto_de_preferencias(p)));
  // A reader finds the old text or the new one whole, never a partial write.
  return renomear_por_cima(temporario, *pasta / nome_do_arquivo);
}

}  // namespace quorla
