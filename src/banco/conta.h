// The account id rule and the names of an account's files in the application data folder.
#pragma once

#include <string>
#include <string_view>

#include "base/resultado.h"

namespace quorla::banco {

// Not empty, and every byte "-", an ASCII digit or an ASCII letter (so any non-ASCII character is invalid).
bool conta_valida(std::string_view usuario);

// "chat-{id}.db" for a valid id, else "Conta inválida".
Resultado<std::string> arquivo_do_banco(std::string_view usuario);

// The name with every trailing ".db" removed ("chat-a.db" -> "chat-a"): the account's media folder.
std::string sem_extensao_db(std::string_view nome);

// Companions of the database file: its path text followed by "-wal" and "-shm".
inline constexpr const char* sufixo_wal = "-wal";
inline constexpr const char* sufixo_shm = "-shm";

}  // namespace quorla::banco
