// Commands not built yet: each answers a plain failure until its module lands.
#include "banco/comandos.h"

namespace quorla::comandos {

// The message is neither read nor stored; the failure is the whole effect of the call.
Saida inserir_local(Estado&, const Json&) { return falha("inserir_local: ainda não disponível"); }
Saida status_local(Estado&, const Texto&, const TextoOpcional&) { return falha("status_local: ainda não disponível"); }
Saida remover_local(Estado&, const Texto&) { return falha("remover_local: ainda não disponível"); }
// Fails instead of answering an empty list, which would read as nothing pending.
Saida pendentes(Estado&) { return falha("pendentes: ainda não disponível"); }
// Both optional integers are ignored, so a call with them set and one without get the same
// failure.
Saida mensagens(Estado&, const Texto&, const InteiroOpcional&, const InteiroOpcional&) { return falha("mensagens: ainda não disponível"); }
Saida apagada(Estado&, const Texto&, int64_t, const Texto&, const Texto&) { return falha("apagada: ainda não disponível"); }
Saida reacoes(Estado&, int64_t, const Json&) { return falha("reacoes: ainda não disponível"); }
Saida limpar_ate(Estado&, const Texto&, int64_t) { return falha("limpar_ate: ainda não disponível"); }
Saida buscar(Estado&, const Texto&) { return falha("buscar: ainda não disponível"); }
Saida com_midia(Estado&) { return falha("com_midia: ainda não disponível"); }
// None of the three texts is looked at, so nothing is opened or written before the failure.
Saida importar_historico(Estado&, const Texto&, const Texto&, const Texto&) { return falha("importar_historico: ainda não disponível"); }

}  // namespace quorla::comandos
