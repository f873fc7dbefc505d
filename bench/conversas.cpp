// conversas over 2000 conversations with their last messages, against two baselines on the same reading
// connection: the same answer, byte for byte, written the plain way (the same query, each row's stored texts
// parsed into documents, the row's columns set, the entry written out: the command must give this very text),
// and the query alone, read as texts (a floor: it writes no answer at all). Then the read of only named
// conversations (what one change, or one screen of the list, asks for) against the whole list.
//   bench_conversas [conversas (padrão 2000)] [mensagens por conversa (padrão 20)] [rodadas (padrão 15)]
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "apoio/app_de_teste.h"
#include "apoio/despacho.h"
#include "armazem_sintetico.h"
#include "banco/mensagens.h"
#include "banco/comandos.h"
#include "programa/despachante.h"

using namespace quorla;

namespace {
double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

const char* const sql_da_lista =
    "SELECT c.id, c.is_pinned, c.is_archived, c.is_muted, c.unread_count, c.last_read_message_id, "
    "c.delivered_up_to_id, c.read_up_to_id, c.last_activity_at, c.last_message_key, c.left_at, c.data, "
    "m.data, m.local_status, m.hidden, m.is_favorite FROM conversations c LEFT JOIN messages m "
    "ON m.key = c.last_message_key ORDER BY c.is_pinned DESC, c.last_activity_at DESC";

Json inteiro_ou_nulo(const banco::Declaracao& d, int k) { return d.nula(k) ? Json() : Json(*d.inteiro(k)); }

// The list entries written through documents: what a row and its last message's row say an entry is.
std::string lista_por_documentos(banco::Conexao& c) {
  auto d = c.preparar(sql_da_lista);
  std::string lista = "[";
  while (*d->passo()) {
    if (lista.size() > 1) lista += ',';
    auto lido = ler_json(*d->texto(11));
    Json o = lido && lido->is_object() ? std::move(*lido) : Json::object();
    o["isPinned"] = *d->inteiro(1) == 1;
    o["isArchived"] = *d->inteiro(2) == 1;
    o["isMuted"] = *d->inteiro(3) == 1;
    o["unreadCount"] = *d->inteiro(4);
    o["lastReadMessageId"] = inteiro_ou_nulo(*d, 5);
    o["deliveredUpToId"] = inteiro_ou_nulo(*d, 6);
    o["readUpToId"] = inteiro_ou_nulo(*d, 7);
    o["leftAt"] = d->nula(10) ? Json() : Json(*d->texto(10));
    o["lastActivityAt"] = *d->texto(8);
    Json ultima;
    if (!d->nula(12)) {
      auto m = ler_json(*d->texto(12));
      ultima = m ? std::move(*m) : Json::object();
      if (ultima.is_object()) {
        ultima.erase(banco::marca_so_como_ultima);
        ultima["localStatus"] = d->nula(13) ? Json() : Json(*d->texto(13));
        ultima["hidden"] = *d->inteiro(14) == 1;
        ultima["isFavorite"] = *d->inteiro(15) == 1;
      }
    }
    o["lastLocal"] = std::move(ultima);
    lista += escrever_json(o);
  }
  return lista + "]";
}
}  // namespace

int main(int argc, char** argv) {
  const int64_t conversas = argc > 1 ? std::atoll(argv[1]) : 2000;
  const int64_t por_conversa = argc > 2 ? std::atoll(argv[2]) : 20;
  const int rodadas = argc > 3 ? std::atoi(argv[3]) : 15;
  testes::AppDeTeste app;
  Estado estado;
  Contexto ctx{app, estado, Tarefas::compartilhadas()};
  if (!testes::chamar(ctx, "banco_abrir", R"({"usuario":"bench"})").ok) return 1;
  {
    auto c = estado.banco.travar();
    bench::gerar_armazem(**c, conversas, conversas * por_conversa);
  }

  // The ids of a screenful (20 rows) and of one changed conversation, taken from the list's own order.
  std::vector<std::string> ids;
  {
    auto c = estado.banco.travar();
    auto d = (*c)->preparar("SELECT id FROM conversations ORDER BY is_pinned DESC, last_activity_at DESC LIMIT 20");
    while (*d->passo()) ids.push_back(*d->texto(0));
  }
  const std::string uma = Json{{"ids", Json::array({ids.back()})}}.dump();
  const std::string tela = Json{{"ids", ids}}.dump();

  std::vector<double> nosso, corpo, base, documentos, so_uma, so_tela;
  std::string ultima_resposta;
  size_t linhas = 0;
  for (int r = 0; r < rodadas; ++r) {
    // Floor: the rows in list order with their last message's data, read as texts, on the connection the
    // list read uses (its own page cache).
    {
      auto c = estado.leitura.travar();
      bench::Relogio t;
      auto d = (*c)->preparar(sql_da_lista);
      size_t n = 0, bytes = 0;
      while (*d->passo()) {
        ++n;
        bytes += d->texto(11)->size() + (d->nula(12) ? 0 : d->texto(12)->size());
      }
      base.push_back(t.ms());
      linhas = n;
      if (bytes == 0) return 1;
    }
    bench::Relogio t;
    auto resposta = testes::chamar(ctx, "conversas", "{}");
    nosso.push_back(t.ms());
    if (!resposta.ok) {
      std::fprintf(stderr, "conversas: %s\n", resposta.texto.c_str());
      return 1;
    }
    ultima_resposta = std::move(resposta.texto);
    bench::Relogio t2;
    auto s = comandos::conversas(estado, std::nullopt);
    corpo.push_back(t2.ms());
    if (!s.ok()) return 1;
    bench::Relogio t3;
    if (!testes::chamar(ctx, "conversas", uma).ok) return 1;
    so_uma.push_back(t3.ms());
    bench::Relogio t4;
    if (!testes::chamar(ctx, "conversas", tela).ok) return 1;
    so_tela.push_back(t4.ms());
  }
  // The plain way's rounds come after the others: the memory its documents take and give back would otherwise
  // slow the rounds that follow them.
  for (int r = 0; r < rodadas; ++r) {
    auto c = estado.leitura.travar();
    bench::Relogio t;
    const std::string por_documentos = lista_por_documentos(**c);
    documentos.push_back(t.ms());
    if (por_documentos != ultima_resposta) {
      std::fprintf(stderr, "conversas: a resposta difere da lista escrita por documentos\n");
      return 1;
    }
  }
  const double a = mediana(nosso), b = mediana(base), doc = mediana(documentos);
  std::printf("conversas com %zu conversas (%lld mensagens no armazém):\n", linhas,
              static_cast<long long>(conversas * por_conversa));
  std::printf("  nosso %.2f ms (só o comando %.2f ms)\n", a, mediana(corpo));
  std::printf("  base, a mesma resposta por documentos %.2f ms  razão %.2f (alvo <= 2 e <= 20 ms)\n", doc, a / doc);
  std::printf("  piso, só a consulta (nenhuma resposta escrita) %.2f ms  razão %.2f\n", b, a / b);
  std::printf("  só as nomeadas: 1 conversa %.3f ms (%.4f da lista inteira), 20 conversas %.3f ms (%.4f)\n",
              mediana(so_uma), mediana(so_uma) / a, mediana(so_tela), mediana(so_tela) / a);
  std::printf("medianas de %d rodadas; pico de memória residente: %ld MiB\n", rodadas, bench::pico_de_memoria_mib());
  return 0;
}
