// The page's HTTP bridge against real loopback servers: what a redirect may carry to another origin, the
// method accepted, and that an answer the page does not read (or that stops arriving) stays bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "apoio/servidor_http.h"
#include "plataforma/linux/ponte_http.h"

namespace quorla::plataforma {
namespace {

using testes::ServidorHttp;
using namespace std::chrono_literals;

// Allows every port, since the test servers' ports are known only at run time. Both host names are
// listed because one test redirects to localhost.
const std::vector<std::string> escopo = {"http://127.0.0.1:*", "http://localhost:*"};

// Turns the callback into a blocking call. Passing 60 s only marks the test as failed: get() goes
// on waiting, because the callback writes to a promise that lives in this frame.
Resultado<PonteHttp::Cabecalhos> enviar(PonteHttp& p, uint64_t id) {
  std::promise<Resultado<PonteHttp::Cabecalhos>> pr;
  auto f = pr.get_future();
  p.enviar(id, [&](Resultado<PonteHttp::Cabecalhos> c) { pr.set_value(std::move(c)); });
  EXPECT_EQ(f.wait_for(60s), std::future_status::ready);
  return f.get();
}

// Same pattern as enviar, for one piece of the body per call; callers repeat it until `fim` or an
// error.
Resultado<PonteHttp::Pedaco> ler(PonteHttp& p, uint64_t id) {
  std::promise<Resultado<PonteHttp::Pedaco>> pr;
  auto f = pr.get_future();
  p.ler(id, [&](Resultado<PonteHttp::Pedaco> c) { pr.set_value(std::move(c)); });
  EXPECT_EQ(f.wait_for(60s), std::future_status::ready);
  return f.get();
}

TEST(PonteHttp, CredenciaisSoSeguemRedirecionamentoDaMesmaOrigem) {
  ServidorHttp a, b;
  a.servir("/eco", ServidorHttp::Resposta::texto(200, "ok"));
  b.servir("/eco", ServidorHttp::Resposta::texto(200, "ok"));
  a.servir("/mesma", ServidorHttp::Resposta::redirecionar(307, "/eco"));
  // Another port is another origin, whatever the host is called.
  a.servir("/outra", ServidorHttp::Resposta::redirecionar(307, "http://localhost:" + std::to_string(b.porta()) + "/eco"));

  // Pairs a redirect with the server that should receive its final request and whether the
  // credentials may arrive there.
  struct Caso {
    const char* caminho;
    ServidorHttp* destino;
    bool leva_credenciais;
  };
  for (const Caso& c : {Caso{"/mesma", &a, true}, Caso{"/outra", &b, false}}) {
    SCOPED_TRACE(c.caminho);
    PonteHttp ponte(escopo);
    auto id = ponte.iniciar({"POST", a.url(c.caminho),
                             {{"Authorization", "Bearer segredo"}, {"Cookie", "s=1"}, {"Content-Type", "application/json"}},
                             std::string("{\"a\":1}")});
    ASSERT_TRUE(id) << id.erro();
    auto r = enviar(ponte, *id);
    ASSERT_TRUE(r) << r.erro();
    EXPECT_EQ(r->status, 200);
    auto pedidos = c.destino->pedidos();
    ASSERT_FALSE(pedidos.empty());
    // Server `a` also records the request for "/mesma" itself, so only the last one is the result
    // of the redirect.
    const auto& ultimo = pedidos.back();
    EXPECT_EQ(ultimo.caminho, "/eco");
    EXPECT_EQ(ultimo.corpo, "{\"a\":1}");  // a 307 resends the body, as fetch does
    EXPECT_EQ(ultimo.cabecalho("authorization") != nullptr, c.leva_credenciais);
    EXPECT_EQ(ultimo.cabecalho("cookie") != nullptr, c.leva_credenciais);
    // The content type is not a credential: it must arrive in both cases, or the resent body would
    // lose its meaning.
    EXPECT_NE(ultimo.cabecalho("content-type"), nullptr);
  }
}

TEST(PonteHttp, PedidoComecadoAntesDeEnviarRespondeOQueChegouNesseMeioTempo) {
  ServidorHttp s;
  s.servir("/eco", ServidorHttp::Resposta::texto(200, "ok"));
  PonteHttp ponte(escopo);
  // Registering a request sends nothing yet; comecar is what puts it on the wire here, before
  // enviar asks for the answer.
  auto id = ponte.iniciar({"GET", s.url("/eco"), {}, {}});
  ASSERT_TRUE(id);
  ponte.comecar(*id);
  // Waits up to 5 s (500 turns of 10 ms) and leaves as soon as the server has seen the request.
  for (int i = 0; i < 500 && s.total_de_pedidos() == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(s.total_de_pedidos(), 1u) << "the request waited for enviar";
  std::this_thread::sleep_for(200ms);  // the whole answer is in before the page asks for it
  auto c = enviar(ponte, *id);
  ASSERT_TRUE(c) << c.erro();
  EXPECT_EQ(c->status, 200);
  // The refused second call must not disturb the request: its body is still read below.
  EXPECT_FALSE(enviar(ponte, *id));  // once only
  auto p = ler(ponte, *id);
  ASSERT_TRUE(p) << p.erro();
  EXPECT_EQ(p->bytes, "ok");
  EXPECT_TRUE(p->fim);
  EXPECT_EQ(s.total_de_pedidos(), 1u);

  // A failure that came before enviar is its answer, and the request is forgotten.
  std::string fechado;
  {
    ServidorHttp morto;
    // Only the address outlives the server. Once the block ends nobody listens on that port, so
    // the connection fails.
    fechado = morto.url("/eco");
  }
  auto f = ponte.iniciar({"GET", fechado, {}, {}});
  ASSERT_TRUE(f);
  ponte.comecar(*f);
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(enviar(ponte, *f));
  auto depois = ler(ponte, *f);
  ASSERT_FALSE(depois);
  EXPECT_EQ(depois.erro(), "pedido desconhecido");
}

TEST(PonteHttp, SoAceitaUmMetodoQueSejaUmToken) {
  ServidorHttp s;
  PonteHttp ponte(escopo);
  for (std::string m : {"GET", "PATCH", "M-SEARCH"}) EXPECT_TRUE(ponte.iniciar({m, s.url("/"), {}, {}})) << m;
  // Line breaks could smuggle extra headers into the request, and a space would split the request
  // line. The last entry needs its length of 4, since without the null byte it would be a plain,
  // valid "GET".
  for (const std::string& m : std::vector<std::string>{"", "GET /x HTTP/1.1\r\nX-Injetado: 1\r\n\r\nGET", "G ET", "GET\n",
                                                      std::string("GET\0", 4)}) {
    auto r = ponte.iniciar({m, s.url("/"), {}, {}});
    ASSERT_FALSE(r) << m;
    EXPECT_EQ(r.erro(), "método HTTP inválido");
  }
  // Holds for the three accepted methods as well, because iniciar alone does not contact the
  // server.
  EXPECT_EQ(s.total_de_pedidos(), 0u);
}

TEST(PonteHttp, CorpoQueAPaginaNaoLeFicaLimitado) {
  ServidorHttp s;
  constexpr uint64_t gib = uint64_t(1) << 30;
  // Atomic because the server's side adds to it while the test thread reads it.
  std::atomic<uint64_t> escritos{0};
  s.rota("/grande", [&](const ServidorHttp::Pedido&) {
    ServidorHttp::Resposta r;
    r.tamanho = gib;
    // Goes on in blocks of 64 KiB until the GiB is complete or the connection takes no more, so
    // `escritos` tells how far the server got.
    r.gerar = [&](const ServidorHttp::Escrever& escrever) {
      std::string bloco(64 << 10, 'x');
      while (escritos < gib && escrever(bloco)) escritos += bloco.size();
    };
    return r;
  });
  PonteHttp ponte(escopo);
  auto id = ponte.iniciar({"GET", s.url("/grande"), {}, {}});
  ASSERT_TRUE(id);
  ASSERT_TRUE(enviar(ponte, *id));
  // The page reads nothing: the server soon finds the connection full instead of sending the whole GiB.
  uint64_t maximo = 0;
  // Samples for about 3 s, long enough for an unbounded transfer over loopback to run far past the
  // limit.
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(100ms);
    maximo = std::max<uint64_t>(maximo, escritos);
  }
  // 64 MiB is a sixteenth of the body, which leaves room for socket buffers and for what the
  // bridge itself holds.
  EXPECT_LT(maximo, uint64_t(64) << 20);
  // Reading makes room again: the body goes on arriving.
  uint64_t lidos = 0;
  // 40 MiB is well short of the GiB, so a piece marked as the last one here would mean a truncated
  // body.
  while (lidos < (uint64_t(40) << 20)) {
    auto p = ler(ponte, *id);
    ASSERT_TRUE(p) << p.erro();
    ASSERT_FALSE(p->fim);
    lidos += p->bytes.size();
  }
  // Most of the body is still to come, so the request is dropped instead of read to its end.
  ponte.cancelar(*id);
}

TEST(PonteHttp, CorpoQueParaDeChegarFalha) {
  ServidorHttp s;
  ServidorHttp::Resposta r = ServidorHttp::Resposta::texto(200, std::string(10000, 'x'));
  // The answer announces 10000 bytes but stalls after 1000, with the connection left open.
  r.segurar_apos = 1000;
  s.servir("/parado", r);
  // The short stall limit lets the failure arrive well within the 60 s that ler allows.
  PonteHttp ponte(escopo, {.tempo_parado = 2s});
  auto id = ponte.iniciar({"GET", s.url("/parado"), {}, {}});
  ASSERT_TRUE(id);
  ASSERT_TRUE(enviar(ponte, *id));
  Resultado<PonteHttp::Pedaco> p = PonteHttp::Pedaco{};
  // Pieces that arrived before the stall are read normally. The loop ends on an error or on `fim`,
  // and only the error is right for an incomplete body.
  do p = ler(ponte, *id);
  while (p && !p->fim);
  EXPECT_FALSE(p) << "the held body was taken as complete";
}

}  // namespace
}  // namespace quorla::plataforma
