// The baseline of the ingestion benchmarks: a page's normalised rows, serialised beforehand, written with plain
// prepared statements in one immediate transaction (a row already there by key takes the new text).
#pragma once

#include <string>
#include <vector>

#include "armazem_sintetico.h"
#include "banco/conexao.h"
#include "banco/mensagens.h"
#include "base/json.h"

namespace quorla::bench {

inline double inserir_direto(banco::Conexao& c, const std::vector<Json>& msgs) {
  std::vector<Json> linhas;
  std::vector<std::string> textos;
  for (const auto& m : msgs) {
    linhas.push_back(banco::normalizar_mensagem(m, nullptr));
    textos.push_back(escrever_json(linhas.back()));
  }
  Relogio r;
  exigir(c.executar_lote("BEGIN IMMEDIATE"), "BEGIN");
  auto d = c.preparar(
      "INSERT INTO messages (key, id, public_id, client_message_id, conversation_id, sender_id, type, content, "
      "created_at, updated_at, deleted_at, local_status, hidden, is_favorite, data) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, NULL, NULL, 0, 0, ?11) "
      "ON CONFLICT(key) DO UPDATE SET data = excluded.data");
  for (size_t i = 0; i < linhas.size(); ++i) {
    const Json& m = linhas[i];
    d->ligar(1, m["key"].get<std::string>())
        .ligar(2, m["id"].get<int64_t>())
        .ligar(3, m["publicId"].get<std::string>())
        .ligar(4, m["clientMessageId"].get<std::string>())
        .ligar(5, m["conversationId"].get<std::string>())
        .ligar(6, m["senderId"].get<std::string>())
        .ligar(7, m["type"].get<std::string>())
        .ligar(8, m["content"].get<std::string>())
        .ligar(9, m["createdAt"].get<std::string>())
        .ligar(10, m["updatedAt"].get<std::string>())
        .ligar(11, textos[i]);
    exigir(d->executar(), "insert");
    d->reiniciar();
  }
  exigir(c.executar_lote("COMMIT"), "COMMIT");
  return r.ms();
}

}  // namespace quorla::bench
