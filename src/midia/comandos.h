// Commands of the media cache (local media and transfers) and the file commands.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/corpo_bruto.h"
#include "base/estado.h"
#include "base/resposta.h"
#include "midia/pedido.h"
#include "porta/aplicativo.h"

namespace quorla::comandos {

using plataforma::Aplicativo;

Saida midia_locais(Aplicativo& app, Estado& estado, const std::vector<midia::Pedido>& pedidos);
// Receives the call's arguments as they came: JSON arguments instead of a raw body fail with "Arquivo vazio".
Saida midia_receber(Aplicativo& app, Estado& estado, const Argumentos& argumentos);
Saida midia_adotar(Aplicativo& app, Estado& estado, const std::string& de, const std::string& para,
                   const std::string& mime);
Saida midia_apagar(Aplicativo& app, Estado& estado, const std::vector<std::string>& ids);
Saida midia_faxina(Aplicativo& app, Estado& estado);

// These run on a worker thread.
Saida midia_preparar(Aplicativo& app, Estado& estado, const std::string& origem, const std::string& id,
                     const std::string& mime, uint64_t limite);
Saida midia_baixar(Aplicativo& app, Estado& estado, const std::vector<midia::Pedido>& pedidos);
Saida midia_subir(Aplicativo& app, Estado& estado, const std::string& id, const std::string& mime, bool miniatura,
                  const std::string& url, const std::string& metodo,
                  const std::map<std::string, std::string>& cabecalhos);

// File commands (src/programa, beside the dispatcher).
Saida abrir_arquivo(Aplicativo& app, const std::optional<std::string>& url, const std::optional<std::string>& local,
                    const std::string& nome, const std::string& id);
Saida salvar_em_downloads(Aplicativo& app, const std::string& url, const std::string& nome);
Saida salvar_arquivo(const std::optional<std::string>& url, const std::optional<std::string>& local,
                     const std::string& caminho);
// Runs on the main thread.
Saida mostrar_na_pasta(Aplicativo& app, const std::string& caminho);

}  // namespace quorla::comandos
