// Commands of the local message store. All but banco_abrir and banco_apagar hold Estado::banco for their
// whole run; importar_historico runs as a task and takes the lock only for its checks and transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "banco/janela_da_lista.h"
#include "base/estado.h"
#include "base/resposta.h"
#include "porta/aplicativo.h"

namespace quorla::comandos {

using plataforma::Aplicativo;
using Texto = std::string;
using TextoOpcional = std::optional<std::string>;
using InteiroOpcional = std::optional<int64_t>;

Saida banco_abrir(Aplicativo& app, Estado& estado, const Texto& usuario);
Saida banco_apagar(Aplicativo& app, Estado& estado, const Texto& usuario);
Saida estado_ler(Estado& estado, const Texto& chave);
Saida estado_gravar(Estado& estado, const Texto& chave, const TextoOpcional& valor);
Saida usuarios(Estado& estado);
// Without `ids`, every stored conversation; with them, only those of them that are stored, in list order.
// With `limite` or `apos`, a window of that list: the entries after `apos`, at most `limite` of them, in the
// list order made total by the id (banco/janela_da_lista.h). With `compacta` true, each entry carries only the
// members the conversation list shows (banco/conversas.h); false or none answers whole entries.
Saida conversas(Estado& estado, const std::optional<std::vector<Texto>>& ids, const InteiroOpcional& limite = {},
                const std::optional<banco::PosicaoNaLista>& apos = {}, const std::optional<bool>& compacta = {});
Saida conversa(Estado& estado, const Texto& id);
Saida gravar_conversas(Estado& estado, const std::vector<Json>& lista);
Saida ajustar_conversa(Estado& estado, const Texto& id, const Json& patch);
Saida marcar_saida(Estado& estado, const std::vector<Texto>& ids, const Texto& quando);
Saida total_nao_lidas(Estado& estado);
Saida minha_leitura(Estado& estado, const Texto& conversa, int64_t ate, const Texto& eu);
Saida ingerir(Estado& estado, const std::vector<Json>& msgs, const Texto& eu, const TextoOpcional& aberta,
              const Texto& fonte);
Saida inserir_local(Estado& estado, const Json& mensagem);
Saida status_local(Estado& estado, const Texto& chave, const TextoOpcional& status);
Saida remover_local(Estado& estado, const Texto& chave);
Saida pendentes(Estado& estado);
Saida mensagens(Estado& estado, const Texto& conversa, const InteiroOpcional& antesDe, const InteiroOpcional& limite,
                const InteiroOpcional& depoisDe);
Saida apagada(Estado& estado, const Texto& conversa, int64_t id, const Texto& escopo, const Texto& quando);
Saida reacoes(Estado& estado, int64_t id, const Json& reacoes);
Saida limpar_ate(Estado& estado, const Texto& conversa, int64_t ate);
Saida buscar(Estado& estado, const Texto& termo);
Saida com_midia(Estado& estado);
// Runs on a worker thread.
Saida importar_historico(Estado& estado, const Texto& chave, const Texto& url, const Texto& eu);

}  // namespace quorla::comandos
