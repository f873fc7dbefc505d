// The baselines of the ingestion benchmarks.
//   inserir_direto: a page's normalised rows, serialised beforehand, written with plain prepared statements in
//     one immediate transaction (a row already there by key takes the new text). Only the message rows: no
//     normalising, no conversation, no user.
//   gravar_pagina_direto: everything a page must leave in the store, written the plain way and timed whole:
//     each message normalised and serialised, then inserted; each conversation the page touches read, its
//     unread count, last message, activity and "updatedAt" brought up to date through its parsed document,
//     and written back; each sender merged into its user row (no write when that changes nothing). No look-up of stored copies (every message is taken as new).
#pragma once

#include <algorithm>
#include <map>
#include <optional>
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

// Whether two stores hold the same rows in the three tables (every column the command writes), compared row
// by row in key order.
inline bool mesmas_tabelas(banco::Conexao& a, banco::Conexao& b) {
  for (const char* sql : {"SELECT id || '|' || unread_count || '|' || last_activity_at || '|' || "
                          "ifnull(last_message_key, '-') || '|' || data FROM conversations ORDER BY id",
                          "SELECT key || '|' || ifnull(id, '-') || '|' || data FROM messages ORDER BY key",
                          "SELECT id || '|' || name || '|' || data FROM users ORDER BY id"}) {
    auto da = a.preparar(sql);
    auto db = b.preparar(sql);
    for (;;) {
      auto la = da->passo();
      auto lb = db->passo();
      exigir(la.ok() && lb.ok() ? feito() : falha("leitura"), "mesmas_tabelas");
      if (*la != *lb) return false;
      if (!*la) break;
      if (*da->texto_vista(0) != *db->texto_vista(0)) return false;
    }
  }
  return true;
}

inline double gravar_pagina_direto(banco::Conexao& c, const std::vector<Json>& msgs, const std::string& eu) {
  Relogio r;
  exigir(c.executar_lote("BEGIN IMMEDIATE"), "BEGIN");
  struct Tocada {
    int64_t maior_id = 0;
    std::string chave, criada, atualizada;
    int64_t de_outros = 0;  // with their ids, to count against the conversation's read mark
    std::vector<int64_t> ids_de_outros;
  };
  std::map<std::string, Tocada> tocadas;
  std::map<std::string, Json> remetentes;
  {
    auto d = c.preparar(
        "INSERT INTO messages (key, id, public_id, client_message_id, conversation_id, sender_id, type, content, "
        "created_at, updated_at, deleted_at, local_status, hidden, is_favorite, data) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, NULL, NULL, 0, 0, ?11) "
        "ON CONFLICT(key) DO UPDATE SET data = excluded.data");
    for (const auto& entrada : msgs) {
      const Json m = banco::normalizar_mensagem(entrada, nullptr);
      const std::string& conversa = m["conversationId"].get_ref<const std::string&>();
      const int64_t id = m["id"].get<int64_t>();
      d->ligar(1, m["key"].get<std::string>())
          .ligar(2, id)
          .ligar(3, m["publicId"].get<std::string>())
          .ligar(4, m["clientMessageId"].get<std::string>())
          .ligar(5, conversa)
          .ligar(6, m["senderId"].get<std::string>())
          .ligar(7, m["type"].get<std::string>())
          .ligar(8, m["content"].get<std::string>())
          .ligar(9, m["createdAt"].get<std::string>())
          .ligar(10, m["updatedAt"].get<std::string>())
          .ligar(11, escrever_json(m));
      exigir(d->executar(), "insert");
      d->reiniciar();
      Tocada& t = tocadas[conversa];
      if (id > t.maior_id) {
        t.maior_id = id;
        t.chave = m["key"].get<std::string>();
        t.criada = m["createdAt"].get<std::string>();
      }
      t.atualizada = std::max(t.atualizada, m["updatedAt"].get<std::string>());
      if (m["senderId"] != eu) t.ids_de_outros.push_back(id);
      if (entrada.contains("sender")) remetentes[entrada["sender"]["id"].get<std::string>()] = entrada["sender"];
    }
  }
  {
    auto ler = c.preparar(
        "SELECT c.unread_count, c.last_read_message_id, c.last_activity_at, c.last_message_key, c.data, m.id "
        "FROM conversations AS c LEFT JOIN messages AS m ON m.key = c.last_message_key WHERE c.id = ?");
    auto escrever = c.preparar(
        "UPDATE conversations SET unread_count = ?2, last_activity_at = ?3, last_message_key = ?4, data = ?5 "
        "WHERE id = ?1");
    for (const auto& [conversa, t] : tocadas) {
      ler->ligar(1, conversa);
      auto linha = ler->passo();
      exigir(linha.ok() ? feito() : falha(linha.erro()), "select");
      if (!*linha) {
        ler->reiniciar();
        continue;
      }
      int64_t nao_lidas = *ler->inteiro(0);
      const auto lida_ate = *ler->inteiro_opcional(1);
      std::string atividade = *ler->texto(2);
      std::optional<std::string> chave = *ler->texto_opcional(3);
      auto lida = ler_json(*ler->texto(4));  // the store's own reader
      exigir(lida ? feito() : falha("data"), "data");
      Json data = std::move(*lida);
      const auto ultima_id = *ler->inteiro_opcional(5);
      ler->reiniciar();
      for (int64_t id : t.ids_de_outros) nao_lidas += !lida_ate || id > *lida_ate;
      if (!ultima_id || t.maior_id >= *ultima_id) {
        chave = t.chave;
        atividade = std::max(atividade, t.criada);
      }
      data["updatedAt"] = std::max(data.value("updatedAt", std::string()), t.atualizada);
      data["unreadCount"] = nao_lidas;
      escrever->ligar(1, conversa).ligar(2, nao_lidas).ligar(3, atividade).ligar(4, chave).ligar(5, escrever_json(data));
      exigir(escrever->executar(), "update");
      escrever->reiniciar();
    }
  }
  {
    auto d = c.preparar(
        "INSERT INTO users (id, name, data) VALUES (?1, ?2, ?3) "
        "ON CONFLICT(id) DO UPDATE SET name = excluded.name, data = json_patch(users.data, excluded.data) "
        "WHERE users.name IS NOT excluded.name OR users.data IS NOT json_patch(users.data, excluded.data)");
    for (const auto& [id, u] : remetentes) {
      d->ligar(1, id).ligar(2, u["name"].get<std::string>()).ligar(3, escrever_json(u));
      exigir(d->executar(), "users");
      d->reiniciar();
    }
  }
  exigir(c.executar_lote("COMMIT"), "COMMIT");
  return r.ms();
}

}  // namespace quorla::bench
