#include "midia/orfaos.h"

namespace quorla::midia {
namespace {

// Registry keys are not checked when read, so a key is tested here before it reaches a LIKE pattern.
bool so_hexadecimal_e_hifen(const std::string& id) {
  if (id.empty()) return false;
  for (unsigned char c : id) {
    bool ok = c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool provisorio_orfao(uint64_t agora, banco::Conexao& conexao, const std::string& id, uint64_t quando) {
  const uint64_t idade = agora > quando ? agora - quando : 0;
  if (idade < idade_minima_de_orfao) return false;
  if (!so_hexadecimal_e_hifen(id)) return false;
  auto d = conexao.preparar("SELECT COUNT(*) FROM messages WHERE data LIKE ?1");
  if (!d) return false;
  d->ligar(1, "%" + id + "%");
  auto linha = d->passo();
  if (!linha || !*linha) return false;
  auto n = d->inteiro(0);
  return n && *n == 0;
}

}  // namespace quorla::midia
