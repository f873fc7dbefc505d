// midia_baixar: fetches the missing files of a list of attachments into the media cache, at most three
// attachments at a time per call, and answers what is on disk afterwards.
//
// A call runs its attachments on at most three threads: its own task and up to two helper tasks on the
// shared pool. Helpers only take attachments that nobody has started; the call waits only for helpers
// that are actually working, so a helper still queued behind a busy pool never holds the call up (it
// finds nothing left when it runs).
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "base/disco.h"
#include "base/tarefas.h"
#include "midia/baixar_para_arquivo.h"
#include "midia/comandos.h"
#include "midia/midia_local.h"
#include "midia/pasta.h"
#include "midia/reserva_de_alvo.h"

namespace quorla {
namespace midia {
namespace {

constexpr size_t permissoes_por_chamada = 3;

// One Pedido's work item.
struct Item {
  std::string id;
  fs::path principal;
  fs::path miniatura;
  std::optional<std::string> url;
  std::optional<std::string> thumbnailUrl;
};

// Downloads one file when it is missing and a URL is given; failures only leave the file absent.
void baixar_se_faltar(const std::optional<std::string>& url, const fs::path& alvo, const Escrita& escrita) {
  if (!url || disco::existe(alvo)) return;
  ReservaDeAlvo reserva(alvo);
  if (disco::existe(alvo)) return;  // another transfer brought it while we waited
  (void)baixar_para_arquivo(*url, alvo, {}, &escrita);
}

MidiaLocal baixar_pedido(const Item& item, const Escrita& escrita) {
  baixar_se_faltar(item.thumbnailUrl, item.miniatura, escrita);
  baixar_se_faltar(item.url, item.principal, escrita);
  return midia_local(item.principal, item.miniatura);
}

// The attachments of one call and the workers taking them in order.
struct Lote {
  Lote(std::vector<Item> i, Escrita e) : itens(std::move(i)), escrita(std::move(e)), resultados(itens.size()) {}

  std::vector<Item> itens;
  Escrita escrita;
  std::vector<MidiaLocal> resultados;
  std::mutex mutex;
  std::condition_variable terminou;
  size_t proximo = 0;
  int trabalhando = 0;

  void trabalhar() {
    std::unique_lock g(mutex);
    ++trabalhando;
    while (proximo < itens.size()) {
      const size_t i = proximo++;
      g.unlock();
      MidiaLocal m = baixar_pedido(itens[i], escrita);
      g.lock();
      resultados[i] = std::move(m);
    }
    if (--trabalhando == 0) terminou.notify_all();
  }

  void esperar() {
    std::unique_lock g(mutex);
    terminou.wait(g, [&] { return trabalhando == 0 && proximo == itens.size(); });
  }
};

}  // namespace
}  // namespace midia

Saida comandos::midia_baixar(Aplicativo& app, Estado& estado, const std::vector<midia::Pedido>& pedidos) {
  auto escrita = midia::Escrita::da_conta_aberta(app, estado);
  if (!escrita) return escrita.falha();
  (void)escrita->criar_pasta();  // a failure only makes the downloads fail
  const auto& pasta = escrita->pasta();

  std::vector<midia::Item> itens;
  for (const auto& p : pedidos) {
    auto principal = midia::caminho_da_midia(pasta, p.id, p.mimeType, false);
    if (!principal) continue;
    itens.push_back({p.id, *principal, *midia::caminho_da_midia(pasta, p.id, p.mimeType, true), p.url,
                     p.thumbnailUrl});
  }

  auto lote = std::make_shared<midia::Lote>(std::move(itens), std::move(*escrita));
  const size_t trabalhadores = std::min(lote->itens.size(), midia::permissoes_por_chamada);
  for (size_t i = 1; i < trabalhadores; ++i) Tarefas::compartilhadas().iniciar([lote] { lote->trabalhar(); });
  lote->trabalhar();
  lote->esperar();

  JsonOrdenado resposta = JsonOrdenado::object();
  for (size_t i = 0; i < lote->itens.size(); ++i) resposta[lote->itens[i].id] = midia::json_de(lote->resultados[i]);
  return Resposta(resposta);
}

}  // namespace quorla
