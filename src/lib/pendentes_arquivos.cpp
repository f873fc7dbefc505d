// Commands not built yet: each answers a plain failure until its module lands.
#include "midia/comandos.h"

namespace quorla::comandos {

Saida abrir_arquivo(Aplicativo&, const std::optional<std::string>&, const std::optional<std::string>&, const std::string&, const std::string&) { return falha("abrir_arquivo: ainda não disponível"); }
Saida salvar_em_downloads(Aplicativo&, const std::string&, const std::string&) { return falha("salvar_em_downloads: ainda não disponível"); }
Saida salvar_arquivo(const std::optional<std::string>&, const std::optional<std::string>&, const std::string&) { return falha("salvar_arquivo: ainda não disponível"); }
Saida mostrar_na_pasta(Aplicativo&, const std::string&) { return falha("mostrar_na_pasta: ainda não disponível"); }

}  // namespace quorla::comandos
