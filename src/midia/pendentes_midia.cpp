// Commands not built yet: each answers a plain failure until its module lands.
#include "midia/comandos.h"

namespace quorla::comandos {

Saida midia_locais(Aplicativo&, Estado&, const std::vector<midia::Pedido>&) { return falha("midia_locais: ainda não disponível"); }
Saida midia_receber(Aplicativo&, Estado&, const Argumentos&) { return falha("midia_receber: ainda não disponível"); }
Saida midia_adotar(Aplicativo&, Estado&, const std::string&, const std::string&, const std::string&) { return falha("midia_adotar: ainda não disponível"); }
Saida midia_apagar(Aplicativo&, Estado&, const std::vector<std::string>&) { return falha("midia_apagar: ainda não disponível"); }
Saida midia_faxina(Aplicativo&, Estado&) { return falha("midia_faxina: ainda não disponível"); }
Saida midia_preparar(Aplicativo&, Estado&, const std::string&, const std::string&, const std::string&, uint64_t) { return falha("midia_preparar: ainda não disponível"); }
Saida midia_baixar(Aplicativo&, Estado&, const std::vector<midia::Pedido>&) { return falha("midia_baixar: ainda não disponível"); }
Saida midia_subir(Aplicativo&, Estado&, const std::string&, const std::string&, bool, const std::string&,
                  const std::string&, const std::map<std::string, std::string>&) {
  return falha("midia_subir: ainda não disponível");
}

}  // namespace quorla::comandos
