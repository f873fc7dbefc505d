// Commands not built yet: each answers a plain failure until its module lands.
#include "banco/comandos.h"

namespace quorla::comandos {

// The parameters stay unnamed because none is read: Estado is left untouched and the arguments are
// not checked. A module that defines one of these signatures must replace its line here, as a
// program may hold only one definition of each.
Saida conversas(Estado&) { return falha("conversas: ainda não disponível"); }
Saida conversa(Estado&, const Texto&) { return falha("conversa: ainda não disponível"); }
Saida gravar_conversas(Estado&, const std::vector<Json>&) { return falha("gravar_conversas: ainda não disponível"); }
Saida ajustar_conversa(Estado&, const Texto&, const Json&) { return falha("ajustar_conversa: ainda não disponível"); }
Saida marcar_saida(Estado&, const std::vector<Texto>&, const Texto&) { return falha("marcar_saida: ainda não disponível"); }
// A failure rather than a zero, so a caller cannot take it for a real count.
Saida total_nao_lidas(Estado&) { return falha("total_nao_lidas: ainda não disponível"); }
Saida minha_leitura(Estado&, const Texto&, int64_t, const Texto&) { return falha("minha_leitura: ainda não disponível"); }
Saida ingerir(Estado&, const std::vector<Json>&, const Texto&, const TextoOpcional&, const Texto&) { return falha("ingerir: ainda não disponível"); }

}  // namespace quorla::comandos
