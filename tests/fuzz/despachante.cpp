// Every command of the dispatcher's table called with fuzzed arguments, against the shell stand-in (window,
// tray, badge and vault recorded in memory) and a store opened in a temporary data folder.
//
// Input: one byte choosing the command in table order, then the argument text (for midia_receber, the
// header lines "nome: valor" up to an empty line, then the raw body).
//
// Two bodies are replaced after their arguments are read (see apoio/substitutos.cpp): they read or
// write paths the page names anywhere on disk. Every HTTP request goes to a closed loopback proxy.
#include <cstdint>
#include <cstdlib>

#include "apoio/app_de_teste.h"
#include "apoio/despacho.h"
#include "programa/despachante.h"

using namespace quorla;

namespace {

struct Ambiente {
  Ambiente() {
    for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
      setenv(v, "http://127.0.0.1:9", 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
  }
};

struct Mundo {
  Ambiente ambiente;
  testes::AppDeTeste app;
  Estado estado;
  Tarefas tarefas{2};
  Contexto ctx{app, estado, tarefas};

  void abrir_banco() {
    if (*estado.banco.travar()) return;
    if (!testes::chamar(ctx, "banco_abrir", R"({"usuario":"fuzz"})").ok) std::abort();
  }
};

Mundo& mundo() {
  static Mundo* m = new Mundo;  // outlives the pool's detached tasks at exit
  return *m;
}

CorpoBruto corpo_bruto(std::string_view resto) {
  CorpoBruto c;
  while (!resto.empty()) {
    const size_t fim = resto.find('\n');
    const std::string_view linha = resto.substr(0, fim);
    resto = fim == std::string_view::npos ? std::string_view() : resto.substr(fim + 1);
    if (linha.empty()) break;
    const size_t dois_pontos = linha.find(':');
    std::string nome(linha.substr(0, dois_pontos));
    for (char& ch : nome)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    std::string_view valor = dois_pontos == std::string_view::npos ? "" : linha.substr(dois_pontos + 1);
    while (!valor.empty() && valor.front() == ' ') valor.remove_prefix(1);
    c.cabecalhos[nome] = std::string(valor);
  }
  c.bytes.assign(resto.begin(), resto.end());
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  if (tamanho == 0) return 0;
  auto& m = mundo();
  m.abrir_banco();
  const auto& tabela = tabela_de_comandos();
  const std::string_view nome = tabela[dados[0] % tabela.size()].nome;
  const std::string_view resto(reinterpret_cast<const char*>(dados + 1), tamanho - 1);

  const auto r = nome == "midia_receber" ? testes::chamar_bruto(m.ctx, nome, corpo_bruto(resto))
                                         : testes::chamar(m.ctx, nome, resto);
  if (!r.tratado) std::abort();
  // An answer is one JSON text; a failure is a text of its own.
  if (r.ok ? !ler_json(r.texto).ok() : r.texto.empty()) std::abort();
  return 0;
}
