/*
 * Builds message queries and reads their rows to the end; the fixed column list goes first because
 * ler_linha_da_mensagem reads each row.
 */
#include "banco/lista_de_mensagens.h"

#include "banco/mensagens.h"

namespace quorla::banco {

std::string selecionar_mensagens(std::string_view resto) {
  return std::string("SELECT ") + colunas_da_mensagem + " " + std::string(resto);
}

Resultado<std::vector<Json>> ler_mensagens(Declaracao& consulta) {
  std::vector<Json> lista;
  for (;;) {
    auto linha = consulta.passo();
    if (!linha) return linha.falha();
    if (!*linha) return lista;
    auto m = ler_linha_da_mensagem(consulta);
    // One unreadable row discards those already collected, so callers never get a partial list.
    if (!m) return m.falha();
    lista.push_back(std::move(m.valor()));
  }
}

Json em_array(std::vector<Json> mensagens) {
  Json a = Json::array();
  for (auto& m : mensagens) a.push_back(std::move(m));
  return a;
}

}  // namespace quorla::banco
