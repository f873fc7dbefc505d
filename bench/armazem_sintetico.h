// A synthetic account store for the store benchmarks, generated at the start of each run: conversations
// c0.. and messages with ids 1.. spread over them round-robin, rows shaped as the store writes them.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "banco/conexao.h"
#include "banco/mensagens.h"

namespace quorla::bench {

// Fills an open store with rows computed from indexes alone, and gives the benchmarks a steady
// stopwatch, a peak-memory reading and a check that ends the process on failure. gerar_armazem
// normalizes each message before binding it. The conversations come second and work out their
// newest message by arithmetic from the same id % conversas rule, so both loops have to change
// together.
class Relogio {
 public:
  Relogio() : inicio_(std::chrono::steady_clock::now()) {}
  double ms() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio_).count();
  }

 private:
  std::chrono::steady_clock::time_point inicio_;
};

// On Linux ru_maxrss is in KiB, hence the division. It is the high-water mark of the whole
// process, so memory used while generating the store counts too.
inline long pico_de_memoria_mib() {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  return uso.ru_maxrss / 1024;
}

inline void exigir(const Feito& r, const char* onde) {
  if (!r.ok()) {
    std::fprintf(stderr, "%s: %s\n", onde, r.erro().c_str());
    std::exit(1);
  }
}

inline std::string dois_digitos(int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// An ISO-8601 time stamp that grows with n (one second per step).
inline std::string instante(int64_t n) {
  // Months of 28 days keep every date valid: n = 100000 gives 2025-01-02T03:46:40.000Z. The year
  // is fixed, so the stamps start over after 336 days, at n = 29030400.
  int64_t s = n % 60, m = n / 60 % 60, h = n / 3600 % 24, d = n / 86400;
  return "2025-" + dois_digitos(1 + d / 28 % 12) + "-" + dois_digitos(1 + d % 28) + "T" + dois_digitos(h) + ":" +
         dois_digitos(m) + ":" + dois_digitos(s) + ".000Z";
}

// A message in the service's shape.
inline Json mensagem_do_servico(int64_t id, const std::string& conversa, const std::string& remetente) {
  return {{"id", id},
          {"publicId", "P" + std::to_string(id)},
          {"clientMessageId", "cm-" + std::to_string(id)},
          {"conversationId", conversa},
          {"senderId", remetente},
          {"sender", {{"id", remetente}, {"name", "Pessoa " + remetente}, {"avatarUrl", nullptr}}},
          {"type", "TEXT"},
          {"content", "Mensagem de teste número " + std::to_string(id) + ", com algum texto para parecer real."},
          {"createdAt", instante(id)},
          {"updatedAt", instante(id)},
          {"attachments", Json::array()},
          {"reactions", Json::array()}};
}

// Fills the open store with `conversas` conversations and `mensagens` messages (ids 1..mensagens), one
// transaction, prepared statements; each conversation's last message and activity are set.
inline void gerar_armazem(banco::Conexao& c, int64_t conversas, int64_t mensagens) {
  exigir(c.executar_lote("BEGIN IMMEDIATE"), "BEGIN");
  {
    auto d = c.preparar(
        "INSERT INTO messages (key, id, public_id, client_message_id, conversation_id, sender_id, type, content, "
        "created_at, updated_at, deleted_at, local_status, hidden, is_favorite, data) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'TEXT', ?7, ?8, ?8, NULL, NULL, 0, 0, ?9)");
    for (int64_t id = 1; id <= mensagens; ++id) {
      // conversas must not be 0 here. With 4 conversations, id 8 lands in c0 and id 7 in c3.
      const std::string conversa = "c" + std::to_string(id % conversas);
      const std::string remetente = "u" + std::to_string(id % 7);
      Json m = banco::normalizar_mensagem(mensagem_do_servico(id, conversa, remetente), nullptr);
      d->ligar(1, m["key"].get<std::string>())
          .ligar(2, id)
          .ligar(3, m["publicId"].get<std::string>())
          .ligar(4, m["clientMessageId"].get<std::string>())
          .ligar(5, conversa)
          .ligar(6, remetente)
          .ligar(7, m["content"].get<std::string>())
          .ligar(8, m["createdAt"].get<std::string>())
          .ligar(9, escrever_json(m));
      exigir(d->executar(), "mensagem");
      // One statement serves the whole loop, and SQLite refuses new bindings on a stepped
      // statement until it is reset.
      d->reiniciar();
    }
  }
  {
    const char* sql =
        "INSERT INTO conversations (id, type, title, peer_id, is_pinned, unread_count, last_read_message_id, "
        "last_activity_at, last_message_key, data) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
    for (int64_t i = 0; i < conversas; ++i) {
      // The newest message of conversation i has the highest id congruent to i.
      int64_t ultima = mensagens - ((mensagens - i) % conversas + conversas) % conversas;
      // With 10 messages and 4 conversations, i = 3 gives 10 - 3 = 7. With 2 messages it gives 2 -
      // 3 = -1: the conversation has no message, and 0 stands for that below.
      if (ultima < 1) ultima = 0;
      const std::string id = "c" + std::to_string(i);
      const bool grupo = i % 3 == 0;
      // Groups carry a title and no peer, direct conversations the reverse; the columns bound
      // below follow the same split.
      Json data = {{"id", id},
                   {"type", grupo ? "GROUP" : "DIRECT"},
                   {"title", grupo ? Json("Grupo " + std::to_string(i)) : Json()},
                   {"peerId", grupo ? Json() : Json("u" + std::to_string(i % 7))},
                   {"createdAt", instante(0)},
                   {"updatedAt", instante(ultima)},
                   {"lastMessage", nullptr},
                   {"members", Json::array({{{"userId", "eu"}, {"role", "MEMBER"}},
                                            {{"userId", "u" + std::to_string(i % 7)}, {"role", "ADMIN"}}})}};
      auto d = c.preparar(sql);
      // The last message key is put together by hand and has to equal the key stored for that
      // message, or a join on it finds nothing: ultima = 9 gives "u2:cm-9". The last read id
      // trails by ten and is NULL up to ultima = 10.
      d->ligar(1, id)
          .ligar(2, data["type"].get<std::string>())
          .ligar(3, grupo ? std::optional<std::string>("Grupo " + std::to_string(i)) : std::nullopt)
          .ligar(4, grupo ? std::nullopt : std::optional<std::string>("u" + std::to_string(i % 7)))
          .ligar(5, i % 50 == 0)
          .ligar(6, int64_t{i % 4})
          .ligar(7, ultima > 10 ? std::optional<int64_t>(ultima - 10) : std::nullopt)
          .ligar(8, instante(ultima))
          .ligar(9, ultima ? std::optional<std::string>("u" + std::to_string(ultima % 7) + ":cm-" + std::to_string(ultima))
                           : std::nullopt)
          .ligar(10, escrever_json(data));
      exigir(d->executar(), "conversa");
    }
  }
  exigir(c.executar_lote("COMMIT"), "COMMIT");
  // Comes after COMMIT because a checkpoint cannot run inside a write transaction. It moves the
  // WAL into the database file and empties the log, so later reads start from the main file.
  exigir(c.executar_lote("PRAGMA wal_checkpoint(TRUNCATE)"), "checkpoint");
}

}  // namespace quorla::bench
