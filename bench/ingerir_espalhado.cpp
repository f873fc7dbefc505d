// ingerir during the sync of a large backlog: 500 conversations, stored first from a conversations page that
// embeds each one's newest message, then 40 pages of 500 older messages that arrive round-robin, so that every
// page touches all 500 conversations, one message each. The store grows from 500 to 20,000 messages.
// Each round syncs three fresh stores side by side, page by page:
//   chamada: ingerir through the dispatcher (the arguments as the page sends them, as JSON text);
//   corpo:   the command alone, on arguments already read;
//   plena:   everything the page must leave in the store, the plain way (bench::gravar_pagina_direto): the
//            messages normalised, serialised and inserted, the conversations read, brought up to date and
//            written back, the senders upserted, in one immediate transaction;
//   base:    plain prepared inserts of the same rows, normalised and serialised beforehand (no conversation
//            or user is touched): the floor of the message rows alone.
// Beside them, the reading of the arguments alone (the dispatcher's parser, then the list of messages).
//   bench_ingerir_espalhado [rodadas (padrão 5)] [páginas (padrão 40)]
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <optional>
#include <vector>

#include "apoio/app_de_teste.h"
#include "apoio/despacho.h"
#include "armazem_sintetico.h"
#include "insercao_direta.h"
#include "banco/comandos.h"
#include "programa/argumentos.h"
#include "programa/despachante.h"

using namespace quorla;

namespace {

constexpr int64_t conversas = 500;
constexpr int64_t por_pagina = 500;

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double p95(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * 95 / 100)];
}

// Message `id` lands in conversation (id - 1) % 500; one in five is the signed-in user's own.
Json mensagem(int64_t id) {
  const int64_t i = (id - 1) % conversas;
  return bench::mensagem_do_servico(id, "c" + std::to_string(i), id % 5 == 0 ? "eu" : "u" + std::to_string(i));
}

std::vector<Json> pagina(int p) {
  std::vector<Json> msgs;
  for (int64_t k = 1; k <= por_pagina; ++k) msgs.push_back(mensagem(p * por_pagina + k));
  return msgs;
}

// The conversations page that comes before the messages: each conversation as the service shows it, with its
// members' users and its newest message (the one of the last page).
std::string pagina_de_conversas(int paginas) {
  Json lista = Json::array();
  for (int64_t i = 0; i < conversas; ++i) {
    const std::string outro = "u" + std::to_string(i);
    lista.push_back({{"id", "c" + std::to_string(i)},
                     {"type", "DIRECT"},
                     {"title", "Pessoa " + outro},
                     {"peerId", outro},
                     {"createdAt", bench::instante(0)},
                     {"updatedAt", bench::instante(1)},
                     {"memberCount", 2},
                     {"members", Json::array({{{"userId", "eu"}, {"role", "MEMBER"}, {"user", {{"id", "eu"}, {"name", "Eu"}}}},
                                              {{"userId", outro}, {"role", "MEMBER"},
                                               {"user", {{"id", outro}, {"name", "Pessoa " + outro}}}}})},
                     {"draft", nullptr},
                     {"leftAt", nullptr},
                     {"isMuted", false},
                     {"isPinned", false},
                     {"isArchived", false},
                     {"unreadCount", 0},
                     {"lastReadMessageId", nullptr},
                     {"lastMessage", mensagem((paginas - 1) * por_pagina + 1 + i)}});
  }
  return Json{{"lista", lista}}.dump();
}

// One account store of its own, opened through the dispatcher.
struct Loja {
  Estado estado;
  Contexto ctx;
  Loja(testes::AppDeTeste& app, const std::string& usuario, const std::string& conversas_json)
      : ctx{app, estado, Tarefas::compartilhadas()} {
    bench::exigir(testes::chamar(ctx, "banco_abrir", Json{{"usuario", usuario}}.dump()).ok ? feito() : falha("abrir"),
                  "banco_abrir");
    auto r = testes::chamar(ctx, "gravar_conversas", conversas_json);
    bench::exigir(r.ok ? feito() : falha(r.texto), "gravar_conversas");
  }
};

// The dispatcher's reading of ingerir's arguments: the object (its readers look for no repeated keys), then
// the list of messages moved out of it.
double ler_argumentos(const std::string& args) {
  bench::Relogio r;
  auto o = argumentos::ler_objeto(args, false);
  bench::exigir(o.ok() ? feito() : falha(o.erro()), "ler_objeto");
  static const std::set<std::string> nenhuma;
  auto msgs = argumentos::Leitor<std::vector<Json>>::ler(std::move(o->valores["msgs"]), nenhuma);
  bench::exigir(msgs.ok() && msgs->size() == por_pagina ? feito() : falha("msgs"), "msgs");
  return r.ms();
}

}  // namespace

int main(int argc, char** argv) {
  const int rodadas = argc > 1 ? std::atoi(argv[1]) : 5;
  const int paginas = argc > 2 ? std::atoi(argv[2]) : 40;
  testes::AppDeTeste app;
  const std::string conversas_json = pagina_de_conversas(paginas);

  std::vector<double> chamada, corpo, base, plena, leitura;  // every page of every round
  std::vector<double> total_chamada, total_base;      // per round, the sum of its pages
  std::vector<double> inicio, fim;                    // per round, median call of the first and last 10 pages
  for (int r = 0; r < rodadas; ++r) {
    const std::string sufixo = std::to_string(r);
    Loja a(app, "chamada" + sufixo, conversas_json), b(app, "corpo" + sufixo, conversas_json),
        c(app, "base" + sufixo, conversas_json), e(app, "plena" + sufixo, conversas_json);
    std::vector<double> desta;
    double soma_base = 0;
    for (int p = 0; p < paginas; ++p) {
      const auto msgs = pagina(p);
      const std::string args = Json{{"msgs", msgs}, {"eu", "eu"}, {"aberta", nullptr}, {"fonte", "sync"}}.dump();

      // Whichever runs second finds the page's documents warm in the caches: the two take turns.
      testes::Resposta resposta;
      std::optional<Saida> s;
      auto pela_chamada = [&] {
        bench::Relogio t;
        resposta = testes::chamar(a.ctx, "ingerir", args);
        desta.push_back(t.ms());
      };
      auto pelo_corpo = [&] {
        bench::Relogio t;
        s = comandos::ingerir(b.estado, msgs, "eu", std::nullopt, "sync");
        corpo.push_back(t.ms());
      };
      if (p % 2 == 0) {
        pela_chamada();
        pelo_corpo();
      } else {
        pelo_corpo();
        pela_chamada();
      }
      if (!resposta.ok || resposta.json()["conversas"].size() != conversas) {
        std::fprintf(stderr, "ingerir: %s\n", resposta.texto.substr(0, 300).c_str());
        return 1;
      }
      if (!s->ok() || (*s)->json != resposta.texto) {
        std::fprintf(stderr, "corpo: respostas diferentes\n");
        return 1;
      }

      {
        auto g = c.estado.banco.travar();
        const double ms = bench::inserir_direto(**g, msgs);
        base.push_back(ms);
        soma_base += ms;
      }
      {
        auto g = e.estado.banco.travar();
        plena.push_back(bench::gravar_pagina_direto(**g, msgs, "eu"));
      }
      leitura.push_back(ler_argumentos(args));
    }
    // The plain baseline does the command's work: both stores end holding the same rows, also after a page,
    // untimed, whose messages are newer than every conversation's last one.
    {
      const auto mais_novas = pagina(paginas);
      bench::exigir(comandos::ingerir(b.estado, mais_novas, "eu", std::nullopt, "sync").ok() ? feito() : falha("ingerir"),
                    "página mais nova");
      {
        auto g = e.estado.banco.travar();
        bench::gravar_pagina_direto(**g, mais_novas, "eu");
      }
      auto gb = b.estado.banco.travar();
      auto ge = e.estado.banco.travar();
      if (!bench::mesmas_tabelas(**gb, **ge)) {
        std::fprintf(stderr, "base plena: o armazém não termina como o do comando\n");
        return 1;
      }
    }
    chamada.insert(chamada.end(), desta.begin(), desta.end());
    total_chamada.push_back(std::accumulate(desta.begin(), desta.end(), 0.0));
    total_base.push_back(soma_base);
    const size_t dez = std::min<size_t>(10, desta.size());
    inicio.push_back(mediana({desta.begin(), desta.begin() + dez}));
    fim.push_back(mediana({desta.end() - dez, desta.end()}));
    for (const char* u : {"chamada", "corpo", "base", "plena"}) {
      testes::chamar(a.ctx, "banco_apagar", Json{{"usuario", u + sufixo}}.dump());
    }
  }

  const double m_chamada = mediana(chamada), m_corpo = mediana(corpo), m_base = mediana(base),
               m_plena = mediana(plena);
  std::printf("ingerir de %d páginas de 500 mensagens, uma em cada uma de 500 conversas (armazém de 500 a %lld):\n",
              paginas, static_cast<long long>(paginas * por_pagina));
  std::printf("  por página: chamada %.2f ms (p95 %.2f)  só o comando %.2f ms\n", m_chamada, p95(chamada), m_corpo);
  std::printf("  base plena %.2f ms  razão %.2f (comando %.2f; alvo <= 2)\n", m_plena, m_chamada / m_plena,
              m_corpo / m_plena);
  std::printf("  base só das linhas de mensagem %.2f ms  razão %.2f (comando %.2f)\n", m_base, m_chamada / m_base,
              m_corpo / m_base);
  std::printf("  leitura dos argumentos: %.2f ms por página\n", mediana(leitura));
  std::printf("  chamada nas 10 primeiras páginas %.2f ms, nas 10 últimas %.2f ms\n", mediana(inicio), mediana(fim));
  std::printf("  sincronia inteira: %.0f ms de chamadas, base %.0f ms\n", mediana(total_chamada), mediana(total_base));
  std::printf("medianas de %d rodadas; pico de memória residente: %ld MiB\n", rodadas, bench::pico_de_memoria_mib());
  return 0;
}
