/*
 * Builds the SQL text that creates an account's tables and indexes, without touching a connection
 * itself. The statements stand alone in one function, and the batch wraps that same text in a
 * transaction together with the version number, so the tables are defined in one place.
 */
#include "banco/esquema.h"

namespace quorla::banco {

const std::string& instrucoes_do_esquema() {
  // Built on the first call and shared by later ones. IF NOT EXISTS leaves a table that is already
  // there as it is, so a column added here does not reach it. messages.id may be NULL in many
  // rows, since SQLite's UNIQUE only rejects equal numbers.
  static const std::string sql =
      "CREATE TABLE IF NOT EXISTS conversations ("
      "id TEXT PRIMARY KEY NOT NULL, "
      "type TEXT NOT NULL, "
      "title TEXT, "
      "peer_id TEXT, "
      "is_pinned INTEGER NOT NULL DEFAULT 0, "
      "is_archived INTEGER NOT NULL DEFAULT 0, "
      "is_muted INTEGER NOT NULL DEFAULT 0, "
      "unread_count INTEGER NOT NULL DEFAULT 0, "
      "last_read_message_id INTEGER, "
      "delivered_up_to_id INTEGER, "
      "read_up_to_id INTEGER, "
      "last_activity_at TEXT NOT NULL, "
      "last_message_key TEXT, "
      "left_at TEXT, "
      "data TEXT NOT NULL); "
      "CREATE INDEX IF NOT EXISTS idx_conv_list ON conversations (is_archived, is_pinned, last_activity_at); "
      "CREATE TABLE IF NOT EXISTS messages ("
      "key TEXT PRIMARY KEY NOT NULL, "
      "id INTEGER UNIQUE, "
      "public_id TEXT, "
      "client_message_id TEXT, "
      "conversation_id TEXT NOT NULL, "
      "sender_id TEXT NOT NULL, "
      "type TEXT NOT NULL, "
      "content TEXT, "
      "created_at TEXT NOT NULL, "
      "updated_at TEXT NOT NULL, "
      "deleted_at TEXT, "
      "local_status TEXT, "
      "hidden INTEGER NOT NULL DEFAULT 0, "
      "is_favorite INTEGER NOT NULL DEFAULT 0, "
      "data TEXT NOT NULL); "
      "CREATE INDEX IF NOT EXISTS idx_msg_conv_id ON messages (conversation_id, id); "
      "CREATE INDEX IF NOT EXISTS idx_msg_public ON messages (public_id); "
      "CREATE INDEX IF NOT EXISTS idx_msg_pending ON messages (local_status); "
      "CREATE TABLE IF NOT EXISTS users ("
      "id TEXT PRIMARY KEY NOT NULL, "
      "name TEXT NOT NULL, "
      "data TEXT NOT NULL); "
      "CREATE TABLE IF NOT EXISTS sync_state ("
      "key TEXT PRIMARY KEY NOT NULL, "
      "value TEXT);";
  return sql;
}

std::string lote_de_criacao() {
  // user_version is written before COMMIT, so a rollback undoes it along with the tables. BEGIN
  // fails inside an open transaction.
  return "BEGIN; " + instrucoes_do_esquema() + " PRAGMA user_version = " + std::to_string(versao_do_esquema) +
         "; COMMIT;";
}

}  // namespace quorla::banco
