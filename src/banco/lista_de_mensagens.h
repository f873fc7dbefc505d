// Reading every row of a message query (selected with colunas_da_mensagem) into JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "banco/conexao.h"
#include "base/json.h"
#include "base/resultado.h"

namespace quorla::banco {

// "SELECT {colunas_da_mensagem} " followed by `resto`.
std::string selecionar_mensagens(std::string_view resto);

// Steps the statement to its end; any failure is the result.
Resultado<std::vector<Json>> ler_mensagens(Declaracao& consulta);

// The list as a JSON array.
Json em_array(std::vector<Json> mensagens);

}  // namespace quorla::banco
