// Whether a provisional registry entry is abandoned: old enough and mentioned by no stored message.
#pragma once

#include <cstdint>
#include <string>

#include "banco/conexao.h"

namespace quorla::midia {

inline constexpr uint64_t idade_minima_de_orfao = 3600;

// The caller holds Estado::banco (the connection has no lock of its own). A database error keeps the entry.
bool provisorio_orfao(uint64_t agora, banco::Conexao& conexao, const std::string& id, uint64_t quando);

}  // namespace quorla::midia
