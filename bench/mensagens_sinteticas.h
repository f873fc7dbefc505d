// Synthetic message rows for the query benchmarks: service messages normalised as the store keeps them,
// written straight into an open store with prepared statements in one transaction.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "banco/conexao.h"
#include "banco/mensagens.h"

namespace quorla::bench {

// Reads the steady clock, which wall-clock adjustments don't move, and returns a fractional count,
// so calls well under a millisecond still show.
inline double ms_desde(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// Ends the process with status 1 at the first failure, so no timing is printed for a step that
// failed. std::exit doesn't unwind the caller's locals.
inline void exigir(bool ok, const char* onde) {
  if (!ok) {
    std::fprintf(stderr, "falhou: %s\n", onde);
    std::exit(1);
  }
}

// The median and the 95th percentile of a sample.
struct Resumo {
  double mediana, p95;
};
// Sorts its own copy, so the caller's sample keeps its order. The sample must hold at least one
// value. With 300 timings the median is element 150 (the upper of the two middle ones) and p95 is
// element 285.
inline Resumo resumir(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 95 / 100)]};
}

// Reads `n` as seconds, not negative, in a year of twelve 28-day months, so the day exists in
// every month: 90061 gives 2025-01-02T01:01:01.000Z. The fixed width makes text order follow `n`
// until it wraps at 29030400.
inline std::string carimbo(int64_t n) {
  char b[40];
  std::snprintf(b, sizeof b, "2025-%02lld-%02lldT%02lld:%02lld:%02lld.000Z", (long long)(1 + n / 2419200 % 12),
                (long long)(1 + n / 86400 % 28), (long long)(n / 3600 % 24), (long long)(n / 60 % 60),
                (long long)(n % 60));
  return b;
}

// Words that make contents vary; a few carry accents.
inline const std::vector<std::string>& palavras() {
  static const std::vector<std::string> p = {"reunião", "amanhã", "café", "projeto", "olá", "pão", "praia",
                                             "livro", "cinema", "jantar", "trabalho", "ônibus", "festa",
                                             "viagem", "médico", "mercado", "você", "obrigado", "até", "logo"};
  return p;
}

// The same id gives the same text in every run. Each word takes the product shifted three bits
// further, modulo the list's size: id 1 starts with "amanhã trabalho". Changing the list changes
// the contents.
inline std::string conteudo(int64_t id) {
  const auto& p = palavras();
  std::string s = "Mensagem " + std::to_string(id) + ":";
  uint64_t x = uint64_t(id) * 2654435761u;
  for (int i = 0; i < 12; ++i) {
    s += ' ';
    s += p[(x >> (i * 3)) % p.size()];
  }
  return s;
}

// Writes messages first..last, the conversation of each chosen by `conversa_de(id)`.
template <class F>
void gravar_mensagens(banco::Conexao& c, int64_t primeira, int64_t ultima, F&& conversa_de) {
  // One transaction holds the whole range, so the connection must not already be in one.
  exigir(c.executar_lote("BEGIN IMMEDIATE").ok(), "BEGIN");
  const char* sql =
      "INSERT INTO messages (key, id, public_id, client_message_id, conversation_id, sender_id, type, content, "
      "created_at, updated_at, deleted_at, local_status, hidden, is_favorite, data) "
      "VALUES (?1, ?2, ?3, NULL, ?4, ?5, ?6, ?7, ?8, ?8, NULL, NULL, 0, 0, ?9)";
  for (int64_t id = primeira; id <= ultima; ++id) {
    const std::string conversa = conversa_de(id);
    const std::string remetente = "u" + std::to_string(id % 7);
    // One id in ten is an image; a `conversa_de` that splits by parity puts them all on the even
    // side.
    const char* tipo = id % 10 == 0 ? "IMAGE" : "TEXT";
    Json m = banco::normalizar_mensagem({{"id", id},
                                         {"publicId", "P" + std::to_string(id)},
                                         {"conversationId", conversa},
                                         {"senderId", remetente},
                                         {"sender", {{"id", remetente}, {"name", "Pessoa " + remetente}}},
                                         {"type", tipo},
                                         {"content", conteudo(id)},
                                         {"createdAt", carimbo(id)},
                                         {"updatedAt", carimbo(id)}},
                                        nullptr);
    // A fresh statement per row, so no reset is needed between rows.
    auto d = c.preparar(sql);
    exigir(d.ok(), "preparar");
    d->ligar(1, m["key"].get<std::string>())
        .ligar(2, id)
        .ligar(3, m["publicId"].get<std::string>())
        .ligar(4, conversa)
        .ligar(5, remetente)
        .ligar(6, tipo)
        .ligar(7, m["content"].get<std::string>())
        .ligar(8, carimbo(id))
        .ligar(9, escrever_json(m));
    exigir(d->executar().ok(), "inserir");
  }
  exigir(c.executar_lote("COMMIT").ok(), "COMMIT");
}

}  // namespace quorla::bench
