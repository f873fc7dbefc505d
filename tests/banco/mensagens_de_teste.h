// Message and conversation builders shared by the outbox, query and history tests.
#pragma once

#include <cstdio>
#include <string>

#include "base/json.h"

namespace quorla::testes {

// A time stamp that sorts like n.
inline std::string instante(int64_t n) {
  char b[40];
  std::snprintf(b, sizeof b, "2026-01-01T00:00:00.%06lldZ", static_cast<long long>(n));
  return b;
}

// A service message from another user, as the service delivers it.
inline Json do_servico(int64_t id, const std::string& conversa, const Json& extra = Json::object()) {
  Json m = {{"id", id},
            {"publicId", "P" + std::to_string(id)},
            {"conversationId", conversa},
            {"senderId", "outro"},
            {"sender", {{"id", "outro"}, {"name", "Outro"}}},
            {"type", "TEXT"},
            {"content", "mensagem " + std::to_string(id)},
            {"createdAt", instante(id)},
            {"updatedAt", instante(id)}};
  m.update(extra);
  return m;
}

// A pending message as the page builds it before sending.
inline Json pendente(const std::string& cliente, const std::string& conversa, const std::string& criada,
                     const Json& extra = Json::object()) {
  Json m = {{"key", "eu:" + cliente},
            {"id", nullptr},
            {"publicId", nullptr},
            {"clientMessageId", cliente},
            {"conversationId", conversa},
            {"senderId", "eu"},
            {"type", "TEXT"},
            {"content", "pendente " + cliente},
            {"attachments", Json::array()},
            {"reactions", Json::array()},
            {"createdAt", criada},
            {"updatedAt", criada},
            {"hidden", false},
            {"isFavorite", false},
            {"localStatus", "PENDING"}};
  m.update(extra);
  return m;
}

inline Json conversa_de_teste(const std::string& id) {
  return {{"id", id}, {"type", "DIRECT"}, {"title", "Conversa " + id}, {"createdAt", instante(0)},
          {"updatedAt", instante(0)}};
}

}  // namespace quorla::testes
