// The thin SQLite layer: one connection to an account's database, its prepared statements and a cache of
// them. Owned by Estado::banco.
//
// Thread safety: none of its own. The connection is opened without an engine mutex; every use must hold
// Estado::banco (or own the Conexao outright, as banco_abrir does before the swap).
// Lifetime: a Declaracao borrows its Conexao and must be destroyed before it. The cache is finalised before
// the connection is closed.
// SQL texts are fixed by the code; every outside value goes in through bound parameters.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/resultado.h"

namespace quorla::banco {

class Conexao;

// A prepared statement in use. When borrowed from the cache it is reset and its bindings cleared on
// destruction, ready for the next user.
class Declaracao {
 public:
  Declaracao(Declaracao&& outra) noexcept;
  Declaracao& operator=(Declaracao&&) = delete;
  Declaracao(const Declaracao&) = delete;
  Declaracao& operator=(const Declaracao&) = delete;
  ~Declaracao();

  // Parameters are numbered from 1, as in the SQL text (?1, ?2, ...). A failure to bind is kept and
  // reported by the next passo().
  Declaracao& ligar(int i, std::string_view texto);
  Declaracao& ligar(int i, const char* texto) { return ligar(i, std::string_view(texto)); }
  Declaracao& ligar(int i, const std::string& texto) { return ligar(i, std::string_view(texto)); }
  Declaracao& ligar(int i, int64_t n);
  Declaracao& ligar(int i, int n) { return ligar(i, static_cast<int64_t>(n)); }
  Declaracao& ligar(int i, bool b) { return ligar(i, static_cast<int64_t>(b ? 1 : 0)); }
  Declaracao& ligar(int i, std::nullopt_t);
  Declaracao& ligar(int i, const std::optional<std::string>& texto);
  Declaracao& ligar(int i, const std::optional<int64_t>& n);

  // One step: true when a row is ready, false when the statement is done. Failures are the engine's text.
  Resultado<bool> passo();
  // Steps to the end, for statements that return no rows.
  Feito executar();
  // Ready to run again: reset, bindings cleared.
  void reiniciar();

  // Column readers, numbered from 0. A column of another storage class fails with a text that names it.
  bool nula(int coluna) const;
  Resultado<std::string> texto(int coluna) const;
  // The text without a copy: valid until the next passo(), reiniciar() or destruction.
  Resultado<std::string_view> texto_vista(int coluna) const;
  Resultado<std::optional<std::string>> texto_opcional(int coluna) const;
  Resultado<int64_t> inteiro(int coluna) const;
  Resultado<std::optional<int64_t>> inteiro_opcional(int coluna) const;

 private:
  friend class Conexao;
  Declaracao(Conexao& conexao, sqlite3_stmt* stmt, bool* em_uso, bool propria);
  Falha tipo_invalido(int coluna, const char* esperado) const;

  Conexao* conexao_;
  sqlite3_stmt* stmt_;
  bool* em_uso_;   // the cache entry's flag, or null for a statement of its own
  bool propria_;   // finalised on destruction (prepared outside the cache)
  std::string erro_de_ligacao_;  // empty: every binding held
};

class Conexao {
 public:
  // Opens read-write, creating the file, with URI names, no engine mutex and extended result codes, and
  // sets the busy timeout to 5000 ms and the automatic checkpoint to 4,000 pages of write-ahead log.
  // Failures are the engine's text.
  static Resultado<std::unique_ptr<Conexao>> abrir(const std::filesystem::path& arquivo);

  ~Conexao();
  Conexao(const Conexao&) = delete;
  Conexao& operator=(const Conexao&) = delete;

  // A statement for one SQL text, from the cache when it is free (a statement already in use, as in a
  // nested query of the same text, gets a fresh one of its own).
  Resultado<Declaracao> preparar(std::string_view sql);

  // Runs a text of one or more statements as a batch (sqlite3_exec).
  Feito executar_lote(const std::string& sql);

  // True while an explicit transaction is open.
  bool em_transacao() const;
  int64_t mudancas() const;
  std::string erro() const;
  sqlite3* bruta() const { return db_; }

 private:
  struct Chave {};  // only abrir() makes connections

 public:
  Conexao(Chave, sqlite3* db) : db_(db) {}

 private:

  struct Finalizar {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
  };
  struct EmCache {
    std::unique_ptr<sqlite3_stmt, Finalizar> stmt;
    bool em_uso = false;
  };

  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  sqlite3* db_;
  // Node-based: entries never move. Looked up by view, without building a key text.
  std::unordered_map<std::string, EmCache, Hash, std::equal_to<>> cache_;
};

}  // namespace quorla::banco
