// banco_abrir and banco_apagar: the only store commands that do not hold Estado::banco for their whole run.
#include <iostream>
#include <system_error>

#include "banco/comandos.h"
#include "banco/conexao.h"
#include "banco/conta.h"
#include "banco/esquema.h"
#include "porta/pasta_de_dados.h"

namespace quorla::comandos {
namespace fs = std::filesystem;

namespace {

// Opens and configures a connection, creating the schema in a new file. Runs without any lock.
Resultado<std::unique_ptr<banco::Conexao>> abrir_configurado(const fs::path& arquivo) {
  auto conexao = banco::Conexao::abrir(arquivo);
  if (!conexao) return conexao.falha();
  auto& c = **conexao;
  if (auto p = c.executar_lote(banco::pragmas_da_conexao); !p) return p.falha();
  int64_t versao = 0;
  {
    auto d = c.preparar("PRAGMA user_version");
    if (!d) return d.falha();
    auto linha = d->passo();
    if (!linha) return linha.falha();
    if (*linha) {
      auto v = d->inteiro(0);
      if (!v) return v.falha();
      versao = *v;
    }
  }
  if (versao == 0) {
    if (auto s = c.executar_lote(banco::lote_de_criacao()); !s) return s.falha();
  }
  return conexao;
}

// A missing file or folder is no failure; any other failure is printed and otherwise ignored.
void apagar_sem_falhar(const fs::path& alvo, bool com_conteudo) {
  std::error_code ec;
  if (com_conteudo) fs::remove_all(alvo, ec);
  else fs::remove(alvo, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    std::cerr << "quorla: não foi possível apagar " << alvo << ": " << ec.message() << '\n';
  }
}

}  // namespace

Saida banco_abrir(Aplicativo& app, Estado& estado, const Texto& usuario) {
  auto pasta = pasta_de_dados(app);
  if (!pasta) return pasta.falha();
  auto nome = banco::arquivo_do_banco(usuario);
  if (!nome) return nome.falha();
  auto nova = abrir_configurado(*pasta / *nome);  // a failure closes the new connection with it
  if (!nova) return nova.falha();
  auto leitora = banco::Conexao::abrir(*pasta / *nome);  // the file and its schema exist by now
  if (!leitora) return leitora.falha();
  if (auto p = (*leitora)->executar_lote("PRAGMA query_only = ON;"); !p) return p.falha();

  // Each closed under its lock: no command ever finds one half-closed.
  for (auto [alvo, conexao] : {std::pair{&estado.leitura, &*leitora}, std::pair{&estado.banco, &*nova}}) {
    auto guarda = alvo->travar();
    std::exchange(*guarda, std::move(*conexao)).reset();
  }
  *estado.conta.travar() = usuario;
  return Resposta::nulo();
}

Saida banco_apagar(Aplicativo& app, Estado& estado, const Texto& usuario) {
  estado.banco.travar()->reset();
  estado.leitura.travar()->reset();
  estado.conta.travar()->reset();

  auto nome = banco::arquivo_do_banco(usuario);
  if (!nome) return nome.falha();

  auto pasta = pasta_de_dados(app);
  if (!pasta) return pasta.falha();
  // A media write of this account still in flight either finished creating before this or never will.
  estado.midia.encerrar([&] { apagar_sem_falhar(*pasta / "midia" / banco::sem_extensao_db(*nome), true); });

  pasta = pasta_de_dados(app);
  if (!pasta) return pasta.falha();
  const fs::path arquivo = *pasta / *nome;
  apagar_sem_falhar(arquivo, false);
  apagar_sem_falhar(fs::path(arquivo.string() + banco::sufixo_wal), false);
  apagar_sem_falhar(fs::path(arquivo.string() + banco::sufixo_shm), false);
  return Resposta::nulo();
}

}  // namespace quorla::comandos
