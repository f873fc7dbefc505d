// The store's own failure texts, shown to the page as they are.
#pragma once

namespace quorla::banco::textos {

inline constexpr const char* banco_fechado = "Banco local ainda não foi aberto";
inline constexpr const char* conta_invalida = "Conta inválida";

}  // namespace quorla::banco::textos
