// The open connection to one account's database. Owned by Estado::banco.
#pragma once

namespace quorla::banco {

class Conexao {
 public:
  virtual ~Conexao() = default;
};

}  // namespace quorla::banco
