// `mensagens` through the dispatcher: the newest page (with the conversation's pending messages) and a deep
// `antesDe` page of a conversation of 100,000 messages, in a store that holds as many in another one; then
// `apagada` for me only of its newest messages, one by one.
//   bench_mensagens [mensagens na conversa (padrão 100000)] [rodadas (padrão 300)]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "apoio/app_de_teste.h"
#include "apoio/despacho.h"
#include "programa/despachante.h"
#include "mensagens_sinteticas.h"

using namespace quorla;

int main(int argc, char** argv) {
  const int64_t total = argc > 1 ? std::atoll(argv[1]) : 100000;
  const int rodadas = argc > 2 ? std::atoi(argv[2]) : 300;

  testes::AppDeTeste app;
  Estado estado;
  Contexto ctx{app, estado, Tarefas::compartilhadas()};
  bench::exigir(testes::chamar(ctx, "banco_abrir", R"({"usuario":"eu"})").ok, "banco_abrir");
  auto t = std::chrono::steady_clock::now();
  {
    auto g = estado.banco.travar();
    // Ids alternate between the measured conversation and another one of the same size.
    bench::gravar_mensagens(**g, 1, 2 * total, [](int64_t id) { return id % 2 ? "c" : "outra"; });
  }
  for (int i = 0; i < 3; ++i) {
    Json p = {{"key", "eu:p" + std::to_string(i)}, {"id", nullptr}, {"clientMessageId", "p" + std::to_string(i)},
              {"conversationId", "c"}, {"senderId", "eu"}, {"type", "TEXT"}, {"content", "pendente"},
              {"createdAt", bench::carimbo(3 * total + i)}, {"localStatus", "PENDING"}};
    bench::exigir(testes::chamar(ctx, "inserir_local", Json({{"mensagem", p}}).dump()).ok, "inserir_local");
  }
  std::printf("armazém: %lld mensagens na conversa, %lld noutra, 3 pendentes (gerado em %.0f ms)\n",
              (long long)total, (long long)total, bench::ms_desde(t));

  auto medir = [&](const char* nome, const std::string& args, bool com_alvo) {
    size_t itens = 0;
    std::vector<double> tempos;
    for (int i = 0; i < rodadas; ++i) {
      auto inicio = std::chrono::steady_clock::now();
      auto r = testes::chamar(ctx, "mensagens", args);
      tempos.push_back(bench::ms_desde(inicio));
      bench::exigir(r.ok, nome);
      if (i == 0) itens = r.json().size();
    }
    auto s = bench::resumir(tempos);
    std::printf("%-28s %3zu mensagens: mediana %.3f ms, p95 %.3f ms%s\n", nome, itens, s.mediana, s.p95,
                com_alvo ? " (alvo da mediana <= 2 ms)" : "");
  };
  medir("página mais nova", R"({"conversa":"c"})", true);
  medir("página funda (antesDe 2001)", R"({"conversa":"c","antesDe":2001})", true);
  medir("página de 500 (antesDe 2001)", R"({"conversa":"c","antesDe":2001,"limite":500})", false);

  // Deleting one message for me only: hiding it makes the store find the conversation's last message again.
  bench::exigir(testes::chamar(ctx, "gravar_conversas", R"({"lista":[{"id":"c","type":"GROUP","title":"c"}]})").ok,
                "gravar_conversas");
  std::vector<double> tempos;
  for (int i = 0; i < std::min(rodadas, 100); ++i) {
    // The newest ids of "c" (odd), from the top down.
    const int64_t id = 2 * total - 1 - 2 * i;
    const std::string args = Json({{"conversa", "c"}, {"id", id}, {"escopo", "me"}, {"quando", bench::carimbo(id)}}).dump();
    auto inicio = std::chrono::steady_clock::now();
    auto r = testes::chamar(ctx, "apagada", args);
    tempos.push_back(bench::ms_desde(inicio));
    bench::exigir(r.ok, "apagada");
  }
  auto s = bench::resumir(tempos);
  std::printf("%-28s mediana %.3f ms, p95 %.3f ms\n", "apagar para mim a última", s.mediana, s.p95);
  return 0;
}
