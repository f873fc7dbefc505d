// Schema version 1 of an account's database, kept in PRAGMA user_version.
#pragma once

#include <string>

namespace quorla::banco {

inline constexpr int versao_do_esquema = 1;

// Applied to every connection right after it opens.
inline constexpr const char* pragmas_da_conexao =
    "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;";

// The eight CREATE statements, in order, each ending in ";".
const std::string& instrucoes_do_esquema();

// The batch that creates the schema in a new (version 0) database, in one transaction.
std::string lote_de_criacao();

}  // namespace quorla::banco
