// The generated configuration as the shell uses it: identity, window "main", security policy, asset scope,
// updater settings, the grants of window "main" and the embedded front-end files. Built once at start-up from
// the data that the build embedded; nothing in it changes at run time.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.h"
#include "porta/embutido.h"

namespace quorla::plataforma {

struct ConfigJanela {
  std::string rotulo;
  std::string pagina;
  std::string titulo;
  int largura = 0, altura = 0;
  int largura_minima = 0, altura_minima = 0;
  bool centralizada = true;
  bool visivel = false;
  bool soltar_arquivos_nativo = false;
};

// Which shell operations the page of a window may call, by plugin, and the URL scopes of those that take one.
struct PermissoesJanela {
  std::set<std::string> janelas;
  bool somente_paginas_locais = true;
  std::map<std::string, std::set<std::string>> operacoes;
  std::map<std::string, std::vector<std::string>> escopos_de_url;

  bool permite(std::string_view janela, std::string_view plugin, std::string_view operacao) const;
};

struct ContextoGerado {
  std::string produto;
  std::string versao;
  std::string identificador;
  std::string servico_do_cofre;
  ConfigJanela janela;
  std::string csp;
  std::string escopo_de_assets;
  std::string url_de_desenvolvimento;
  std::vector<std::string> endpoints_do_atualizador;
  std::string chave_publica_do_atualizador;
  PermissoesJanela permissoes;
  std::map<std::string, const gerado::ArquivoEmbutido*, std::less<>> arquivos;
  // The application icon in its sizes (PNG bytes), for the window and the desktop.
  std::vector<std::string_view> icones;
};

// Parses the embedded configuration. Any fault is a failure text.
Resultado<ContextoGerado> construir_contexto_gerado();
// The same from given texts and files (tests).
Resultado<ContextoGerado> construir_contexto(std::string_view configuracao, std::string_view permissoes,
                                             const gerado::ArquivoEmbutido* arquivos, size_t total);

// Decompresses one embedded file.
Resultado<std::string> descomprimir(const gerado::ArquivoEmbutido& arquivo);

// True when `url` matches one of the patterns "scheme://host:*" / "scheme://*" / "scheme:*": the URL is
// parsed first, so user info or odd forms cannot pass for an allowed host.
bool url_no_escopo(std::string_view url, const std::vector<std::string>& padroes);

}  // namespace quorla::plataforma
