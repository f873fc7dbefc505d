// `buscar` through the dispatcher over a store of 1,000,000 messages, against a bare LIKE count over the
// same rows with the same pattern.
//   bench_buscar [mensagens (padrão 1000000)] [rodadas (padrão 3)]
#include <cstdio>
#include <cstdlib>

#include "apoio/app_de_teste.h"
#include "apoio/despacho.h"
#include "programa/despachante.h"
#include "mensagens_sinteticas.h"

using namespace quorla;

// Opens a test account, fills it, then times three search terms that differ in how often they
// occur. Each round runs the buscar command and then the LIKE count, so both medians come from
// interleaved runs on the same store. A printed ratio above 1 means buscar took longer than the
// count.
int main(int argc, char** argv) {
  const int64_t total = argc > 1 ? std::atoll(argv[1]) : 1000000;
  const int rodadas = argc > 2 ? std::atoi(argv[2]) : 3;

  testes::AppDeTeste app;
  Estado estado;
  Contexto ctx{app, estado, Tarefas::compartilhadas()};
  bench::exigir(testes::chamar(ctx, "banco_abrir", R"({"usuario":"eu"})").ok, "banco_abrir");
  auto t = std::chrono::steady_clock::now();
  {
    auto g = estado.banco.travar();
    bench::gravar_mensagens(**g, 1, total, [](int64_t id) { return "c" + std::to_string(id % 500); });
  }
  std::printf("armazém: %lld mensagens em 500 conversas (gerado em %.0f ms)\n", (long long)total,
              bench::ms_desde(t));

  struct Termo {
    const char* termo;
    const char* padrao;  // the pattern buscar builds from it
    const char* nota;
  } termos[] = {
      {"inexistente", "%inexistente%", "nenhuma ocorrência: varre tudo"},
      {"Reunião", "%reunião%", "comum: para nas 40 mais novas"},
      {"mensagem 99999", "%mensagem 99999%", "rara"},
  };
  for (const auto& termo : termos) {
    std::vector<double> busca, base;
    size_t achadas = 0;
    int64_t contagem = 0;
    for (int i = 0; i < rodadas; ++i) {
      auto inicio = std::chrono::steady_clock::now();
      auto r = testes::chamar(ctx, "buscar", Json({{"termo", termo.termo}}).dump());
      // The time is taken before the answer is checked and parsed, so r.json() below is not part
      // of it.
      busca.push_back(bench::ms_desde(inicio));
      bench::exigir(r.ok, "buscar");
      achadas = r.json().size();

      // The lock is taken before the clock restarts, so waiting for it is not measured. The guard
      // ends with the round, so the next buscar call does not start with it held.
      auto g = estado.banco.travar();
      inicio = std::chrono::steady_clock::now();
      auto d = (*g)->preparar("SELECT COUNT(*) FROM messages WHERE LOWER(content) LIKE ?1");
      bench::exigir(d.ok(), "preparar");
      // The pattern has to be in lower case already, because the query lowers only the content
      // side.
      d->ligar(1, termo.padrao);
      auto linha = d->passo();
      bench::exigir(linha.ok() && *linha, "contar");
      // COUNT(*) yields one row even when nothing matches, so a term without hits reads 0 here and
      // does not fail the check above.
      contagem = *d->inteiro(0);
      base.push_back(bench::ms_desde(inicio));
    }
    auto b = bench::resumir(busca), l = bench::resumir(base);
    std::printf("buscar \"%s\" (%s): %zu achadas, mediana %.1f ms; LIKE contando %lld: mediana %.1f ms; razão %.2f\n",
                termo.termo, termo.nota, achadas, b.mediana, (long long)contagem, l.mediana, b.mediana / l.mediana);
  }
  return 0;
}
