// conversas over 2000 conversations with their last messages, against one SELECT of the same rows joined
// to their last messages; and the read of only named conversations (what one change, or one screen of the
// list, asks for) against that whole list.
//   bench_conversas [conversas (padrão 2000)] [mensagens por conversa (padrão 20)] [rodadas (padrão 15)]
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "apoio/app_de_teste.h"
#include "apoio/despacho.h"
#include "armazem_sintetico.h"
#include "banco/comandos.h"
#include "programa/despachante.h"

using namespace quorla;

namespace {
double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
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

  std::vector<double> nosso, corpo, base, so_uma, so_tela;
  size_t linhas = 0;
  for (int r = 0; r < rodadas; ++r) {
    // Baseline: the rows in list order with their last message's data, read as texts, on the connection the
    // list read uses (its own page cache).
    {
      auto c = estado.leitura.travar();
      bench::Relogio t;
      auto d = (*c)->preparar(
          "SELECT c.id, c.is_pinned, c.is_archived, c.is_muted, c.unread_count, c.last_read_message_id, "
          "c.delivered_up_to_id, c.read_up_to_id, c.last_activity_at, c.last_message_key, c.left_at, c.data, "
          "m.data, m.local_status, m.hidden, m.is_favorite FROM conversations c LEFT JOIN messages m "
          "ON m.key = c.last_message_key ORDER BY c.is_pinned DESC, c.last_activity_at DESC");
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
  const double a = mediana(nosso), b = mediana(base);
  std::printf("conversas com %zu conversas (%lld mensagens no armazém):\n", linhas,
              static_cast<long long>(conversas * por_conversa));
  std::printf("  nosso %.2f ms (só o comando %.2f ms)  base %.2f ms  razão %.2f (alvo <= 2 e <= 20 ms)\n", a,
              mediana(corpo), b, a / b);
  std::printf("  só as nomeadas: 1 conversa %.3f ms (%.4f da lista inteira), 20 conversas %.3f ms (%.4f)\n",
              mediana(so_uma), mediana(so_uma) / a, mediana(so_tela), mediana(so_tela) / a);
  std::printf("medianas de %d rodadas; pico de memória residente: %ld MiB\n", rodadas, bench::pico_de_memoria_mib());
  return 0;
}
