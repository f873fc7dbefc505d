// Service JSON into a real SQLite store in memory: a list read as a batch of messages, then as service
// conversations, then as messages again (now meeting their stored copies), in one transaction that is
// rolled back so that every input starts from the same empty store. A failure must be a text, and what the
// first ingestion says it stored is what the store then holds under that key (when the key is still there).
#include <cstdint>
#include <cstdlib>

#include "banco/conexao.h"
#include "banco/conversas.h"
#include "banco/esquema.h"
#include "banco/ingestao.h"
#include "banco/mensagens.h"
#include "base/json.h"

using namespace quorla;

namespace {

banco::Conexao& conexao() {
  static std::unique_ptr<banco::Conexao> c = [] {
    auto aberta = banco::Conexao::abrir(":memory:");
    if (!aberta || !(*aberta)->executar_lote(banco::pragmas_da_conexao) ||
        !(*aberta)->executar_lote(banco::lote_de_criacao()))
      std::abort();
    return std::move(*aberta);
  }();
  return *c;
}

void exigir(bool condicao) {
  if (!condicao) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  auto v = ler_json(std::string_view(reinterpret_cast<const char*>(dados), tamanho));
  if (!v) return 0;
  std::vector<Json> lista = v->is_array() ? v->get<std::vector<Json>>() : std::vector<Json>{*v};

  auto& c = conexao();
  exigir(c.executar_lote("BEGIN").ok());
  auto primeira = banco::ingerir_mensagens(c, lista);
  if (primeira) {
    exigir(primeira->size() == lista.size());
    std::map<std::string, Json> ultimas;
    for (const auto& m : *primeira)
      if (m.guardada.is_object() && m.guardada.contains("key") && m.guardada["key"].is_string())
        ultimas[m.guardada["key"].get<std::string>()] = m.guardada;
    for (const auto& [chave, guardada] : ultimas) {
      auto lida = banco::mensagem_por_chave(c, chave);
      exigir(lida.ok());
      if (*lida) exigir(**lida == guardada);
    }
  }
  if (primeira) {
    auto conversas = banco::aplicar_conversas(c, lista);
    if (conversas) {
      auto segunda = banco::ingerir_mensagens(c, lista, banco::OrigemDaIngestao::mensagens, true);
      if (segunda) exigir(segunda->size() == lista.size());
      else exigir(!segunda.erro().empty());
    } else {
      exigir(!conversas.erro().empty());
    }
  } else {
    exigir(!primeira.erro().empty());
  }
  exigir(c.executar_lote("ROLLBACK").ok());
  return 0;
}
