// Commands not built yet: each answers a plain failure until its module lands.
#include "midia/comandos.h"

namespace quorla::comandos {

Saida midia_faxina(Aplicativo&, Estado&) { return falha("midia_faxina: ainda não disponível"); }
Saida midia_baixar(Aplicativo&, Estado&, const std::vector<midia::Pedido>&) { return falha("midia_baixar: ainda não disponível"); }
Saida midia_subir(Aplicativo&, Estado&, const std::string&, const std::string&, bool, const std::string&,
                  const std::string&, const std::map<std::string, std::string>&) {
  return falha("midia_subir: ainda não disponível");
}

}  // namespace quorla::comandos
