// ingerir of a synchronisation page (500 new messages over 20 conversations) into a store that already
// holds many messages, against plain prepared inserts of the same rows; then the same page again.
//   bench_ingerir [mensagens no armazém (padrão 1000000)] [rodadas (padrão 5)]
#include <algorithm>
#include <cstdio>
#include <vector>

#include "apoio/app_de_teste.h"
#include "apoio/despacho.h"
#include "armazem_sintetico.h"
#include "insercao_direta.h"
#include "banco/comandos.h"
#include "banco/json_leitura.h"
#include "programa/despachante.h"

using namespace quorla;

namespace {

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::vector<Json> pagina(int64_t primeiro_id) {
  std::vector<Json> msgs;
  for (int64_t i = 0; i < 500; ++i) {
    int64_t id = primeiro_id + i;
    msgs.push_back(bench::mensagem_do_servico(id, "c" + std::to_string(i % 20), "u" + std::to_string(1 + i % 5)));
  }
  return msgs;
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t total = argc > 1 ? std::atoll(argv[1]) : 1000000;
  const int rodadas = argc > 2 ? std::atoi(argv[2]) : 5;
  testes::AppDeTeste app;
  Estado estado;
  Contexto ctx{app, estado, Tarefas::compartilhadas()};
  if (!testes::chamar(ctx, "banco_abrir", R"({"usuario":"bench"})").ok) return 1;

  bench::Relogio geracao;
  {
    auto c = estado.banco.travar();
    bench::gerar_armazem(**c, 2000, total);
  }
  std::printf("armazém sintético: %lld mensagens em 2000 conversas, gerado em %.1f s\n",
              static_cast<long long>(total), geracao.ms() / 1000);

  std::string tocadas;  // the page's 20 conversations, as an SQL list
  for (int i = 0; i < 20; ++i) tocadas += (i ? ",'c" : "'c") + std::to_string(i) + "'";
  std::vector<double> nosso, nosso_corpo, base, plena, repetido, repetido_corpo;
  int64_t proximo = total + 1;
  for (int r = 0; r < rodadas; ++r) {
    // Baseline rows use their own ids, then leave again, and the conversations they touched are put back.
    // The two baselines take turns at going first, which finds the store's pages colder.
    {
      auto c = estado.banco.travar();
      auto pelas_linhas = [&] {
        base.push_back(bench::inserir_direto(**c, pagina(proximo)));
        bench::exigir((*c)->executar_lote("DELETE FROM messages WHERE id >= " + std::to_string(proximo)), "DELETE");
      };
      auto plenamente = [&] {
        bench::exigir((*c)->executar_lote("DROP TABLE IF EXISTS temp.copia; CREATE TEMP TABLE copia AS "
                                          "SELECT * FROM conversations WHERE id IN (" + tocadas + ")"),
                      "copia");
        plena.push_back(bench::gravar_pagina_direto(**c, pagina(proximo), "eu"));
        bench::exigir((*c)->executar_lote("DELETE FROM messages WHERE id >= " + std::to_string(proximo) +
                                          "; INSERT OR REPLACE INTO conversations SELECT * FROM temp.copia"),
                      "restaurar");
      };
      if (r % 2 == 0) {
        pelas_linhas();
        plenamente();
      } else {
        plenamente();
        pelas_linhas();
      }
    }
    auto msgs = pagina(proximo);
    proximo += 500;
    const std::string args = Json{{"msgs", msgs}, {"eu", "eu"}, {"aberta", nullptr}, {"fonte", "sync"}}.dump();
    bench::Relogio t;
    auto resposta = testes::chamar(ctx, "ingerir", args);
    nosso.push_back(t.ms());
    if (!resposta.ok || resposta.json()["entregar"].size() != 20) {
      std::fprintf(stderr, "ingerir: %s\n", resposta.texto.substr(0, 300).c_str());
      return 1;
    }
    // The command body alone (the dispatcher's reading of the arguments aside), on a fresh page.
    {
      auto outra = pagina(proximo);
      proximo += 500;
      bench::Relogio tc;
      auto s = comandos::ingerir(estado, outra, "eu", std::nullopt, "sync");
      nosso_corpo.push_back(tc.ms());
      if (!s.ok()) return 1;
    }
    // The same page again: nothing changes.
    bench::Relogio t2;
    auto de_novo = testes::chamar(ctx, "ingerir", args);
    repetido.push_back(t2.ms());
    if (!de_novo.ok || de_novo.json()["conversas"].size() != 0) {
      std::fprintf(stderr, "reingerir: %s\n", de_novo.texto.substr(0, 300).c_str());
      return 1;
    }
    bench::Relogio t3;
    auto corpo = comandos::ingerir(estado, msgs, "eu", std::nullopt, "sync");
    repetido_corpo.push_back(t3.ms());
    if (!corpo.ok()) return 1;
  }

  const double a = mediana(nosso), b = mediana(base), bp = mediana(plena);
  const double ac = mediana(nosso_corpo);
  std::printf("ingerir 500 novas em 20 conversas:   nosso %.2f ms\n", a);
  std::printf("  base plena (mensagens normalizadas, conversas e remetentes gravados) %.2f ms  razão %.2f (alvo <= 2)\n",
              bp, a / bp);
  std::printf("  base só das linhas de mensagem, já serializadas %.2f ms  razão %.2f\n", b, a / b);
  std::printf("  só o comando, sem a leitura dos argumentos: %.2f ms  razão %.2f plena, %.2f só das linhas\n", ac,
              ac / bp, ac / b);
  std::printf("reingerir as mesmas 500:            %.2f ms com a leitura dos argumentos, %.2f ms só o comando (alvo <= 2 ms)\n",
              mediana(repetido), mediana(repetido_corpo));
  std::printf("medianas de %d rodadas; pico de memória residente: %ld MiB\n", rodadas, bench::pico_de_memoria_mib());
  return 0;
}
