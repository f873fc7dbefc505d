// midia_baixar against a loopback server: bounded concurrency, order of the two files, statuses,
// the cache, held bodies, one transfer per target, and refused URL schemes.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "apoio/conta_de_midia.h"
#include "apoio/servidor_http.h"
#include "midia/baixar_para_arquivo.h"

namespace quorla::testes {
namespace {

using namespace std::chrono_literals;

// Drives midia_baixar, and baixar_para_arquivo below it, against a local HTTP server, and judges
// them by the answer, the files left in the media folder and the requests the server recorded.
// Tests register routes first, then call baixar with entries built by pedido, then look up the
// recorded requests by path. Held responses freeze a transfer halfway, so a test can look at the
// state during it before letting it finish.
class Baixar : public ::testing::Test, public ContaDeMidia {
 protected:
  ServidorHttp servidor;

  // A route that answers `corpo` after a short pause, so that transfers overlap.
  void lento(const std::string& caminho, std::string corpo, int status = 200) {
    // The handler captures the body and status by value because it runs after lento has returned,
    // when references to its parameters would dangle.
    servidor.rota(caminho, [corpo, status](const ServidorHttp::Pedido&) {
      std::this_thread::sleep_for(40ms);
      return ServidorHttp::Resposta::texto(status, corpo);
    });
  }
  // An absent address is sent as an explicit null and a present one is prefixed with the server's
  // own base, so callers pass bare paths such as "/m/3".
  Json pedido(const std::string& id, std::optional<std::string> url, std::optional<std::string> mini,
              const std::string& mime = "image/png") {
    return Json{{"id", id}, {"url", url ? Json(servidor.url(*url)) : Json()},
                {"thumbnailUrl", mini ? Json(servidor.url(*mini)) : Json()}, {"mimeType", mime}};
  }
  Resposta baixar(const Json& pedidos) { return chamar(ctx, "midia_baixar", Json{{"pedidos", pedidos}}.dump()); }
  // Position of the first request for a path, or SIZE_MAX when there was none. A path never
  // requested therefore sorts after every requested one, which the ordering check in DezPedidos
  // relies on.
  size_t indice(const std::string& alvo) {
    auto ps = servidor.pedidos();
    for (size_t i = 0; i < ps.size(); ++i)
      if (ps[i].alvo == alvo) return i;
    return SIZE_MAX;
  }
  size_t contagem(const std::string& alvo) {
    size_t n = 0;
    for (const auto& p : servidor.pedidos()) n += p.alvo == alvo;
    return n;
  }
  std::string caminho(const std::string& nome) const { return (pasta() / nome).string(); }
};

TEST_F(Baixar, DezPedidos) {
  Json pedidos = Json::array();
  for (int i = 0; i < 10; ++i) {
    const std::string n = std::to_string(i);
    lento("/m/" + n, "principal " + n);
    lento("/t/" + n, "mini " + n);
    pedidos.push_back(pedido("a" + n, "/m/" + n, "/t/" + n));
  }
  // These replace the routes set in the loop: a 404 leaves no main file, while a 204 counts as
  // success and stores an empty one.
  lento("/m/3", "", 404);
  lento("/m/4", "", 204);
  gravar(pasta() / "a5.png", "já estava");  // main file cached: only the thumbnail is fetched
  // The array position equals the number in the id: a6 asks for neither file and a7 only for its
  // main file.
  pedidos[6] = pedido("a6", std::nullopt, std::nullopt);
  pedidos[7] = pedido("a7", "/m/7", std::nullopt);

  auto r = baixar(pedidos);
  ASSERT_TRUE(r.ok) << r.texto;
  const Json j = r.json();
  EXPECT_EQ(j.size(), 10u);
  // Up to three transfers may overlap. The lower bound shows that they really do run in parallel,
  // which the 40 ms pause in each route makes visible.
  EXPECT_LE(servidor.maximo_em_andamento(), 3);
  EXPECT_GE(servidor.maximo_em_andamento(), 2);
  for (int i = 0; i < 10; ++i) {
    const std::string n = std::to_string(i);
    // a6 and a7 asked for no thumbnail, so there is no order to compare. a5 stays in: its main
    // file was never requested, so its index is SIZE_MAX and the comparison holds.
    if (i != 6 && i != 7) {
      EXPECT_LT(indice("/t/" + n), indice("/m/" + n)) << i;
    }
  }
  EXPECT_EQ(contagem("/m/5"), 0u);
  EXPECT_EQ(contagem("/m/6") + contagem("/t/6") + contagem("/t/7"), 0u);
  // Ten entries with two files each would make 20 requests; less one for the cached a5, two for a6
  // and one for the thumbnail of a7, that leaves 16.
  EXPECT_EQ(servidor.total_de_pedidos(), 16u);

  EXPECT_EQ(j["a0"], Json({{"arquivo", caminho("a0.png")}, {"miniatura", caminho("a0.mini.jpg")}}));
  EXPECT_EQ(conteudo(pasta() / "a0.png"), "principal 0");
  EXPECT_EQ(conteudo(pasta() / "a0.mini.jpg"), "mini 0");
  EXPECT_EQ(j["a3"], Json({{"arquivo", nullptr}, {"miniatura", caminho("a3.mini.jpg")}}));
  EXPECT_EQ(j["a4"]["arquivo"], caminho("a4.png"));
  EXPECT_EQ(fs::file_size(pasta() / "a4.png"), 0u);
  EXPECT_EQ(conteudo(pasta() / "a5.png"), "já estava");
  EXPECT_EQ(j["a5"]["miniatura"], caminho("a5.mini.jpg"));
  EXPECT_EQ(j["a6"], Json({{"arquivo", nullptr}, {"miniatura", nullptr}}));
  EXPECT_EQ(j["a7"], Json({{"arquivo", caminho("a7.png")}, {"miniatura", nullptr}}));
  for (const auto& e : fs::directory_iterator(pasta())) EXPECT_NE(e.path().extension(), ".parcial") << e.path();

  // Asked again: only what is still missing is fetched (the 404).
  const size_t antes = servidor.total_de_pedidos();
  r = baixar(pedidos);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.json(), j);
  // The empty a4.png counts as present and is not fetched again; the 404 left nothing behind, so
  // only that one is retried.
  EXPECT_EQ(servidor.total_de_pedidos(), antes + 1);
  EXPECT_EQ(servidor.pedidos().back().alvo, "/m/3");
}

TEST_F(Baixar, IdsInvalidosFicamDeFora) {
  lento("/m", "x");
  Json pedidos = Json::array();
  // A separator, dots, 65 characters, a letter beyond f, and the empty id. Such entries are left
  // out of the answer without failing the call, and their addresses are not requested.
  for (const std::string& id : {std::string("a/b"), std::string(".."), std::string(65, 'a'), std::string("g1"), std::string("")})
    pedidos.push_back(pedido(id, "/m", "/m"));
  pedidos.push_back(pedido("ab", std::nullopt, std::nullopt));
  auto r = baixar(pedidos);
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.json(), Json::parse(R"({"ab":{"arquivo":null,"miniatura":null}})"));
  EXPECT_EQ(servidor.total_de_pedidos(), 0u);
  // The folder is created even when nothing ends up being fetched.
  EXPECT_TRUE(fs::is_directory(pasta()));
  EXPECT_EQ(baixar(Json::array()).texto, "{}");
  fechar_conta();
  EXPECT_EQ(baixar(Json::array()).texto, "Nenhuma conta aberta");
}

TEST_F(Baixar, CorpoSeguradoNaoPrendeOBancoNemOsOutros) {
  ServidorHttp::Resposta segura = ServidorHttp::Resposta::texto(200, std::string(100000, 'v'));
  // The server sends 1000 of the 100000 bytes and then waits for liberar, which keeps the transfer
  // open for the checks below.
  segura.segurar_apos = 1000;
  servidor.servir("/lento", segura);
  auto chamada = std::async(std::launch::async, [&] { return baixar(Json::array({pedido("ab", "/lento", std::nullopt, "video/mp4")})); });
  ASSERT_TRUE(servidor.esperar_segurados(1));

  // The store lock and the synchronous media commands are free meanwhile; the target is not there yet.
  auto livre = std::async(std::launch::async, [&] {
    auto banco = estado.banco.travar();
    return chamar(ctx, "midia_locais", R"({"pedidos":[{"id":"ab","mimeType":"video/mp4"}]})");
  });
  // If the download held the store lock or blocked midia_locais, this second thread would still be
  // waiting after five seconds.
  ASSERT_EQ(livre.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(livre.get().texto, R"({"ab":{"arquivo":null,"miniatura":null}})");
  EXPECT_FALSE(fs::exists(pasta() / "ab.mp4"));
  // Confirms that the download was still running during the checks above; had it finished, they
  // would prove nothing.
  EXPECT_EQ(chamada.wait_for(50ms), std::future_status::timeout);

  servidor.liberar();
  auto r = chamada.get();
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(conteudo(pasta() / "ab.mp4"), std::string(100000, 'v'));
  EXPECT_FALSE(fs::exists(pasta() / "ab.parcial"));
}

TEST_F(Baixar, UmaTransferenciaPorAlvo) {
  ServidorHttp::Resposta segura = ServidorHttp::Resposta::texto(200, std::string(50000, 'x'));
  segura.segurar_apos = 100;
  servidor.servir("/x", segura);
  // The same target twice in one call, and the call made twice, gives four requests for ab.png
  // that must share one transfer.
  const Json dois = Json::array({pedido("ab", "/x", std::nullopt), pedido("ab", "/x", std::nullopt)});
  auto c1 = std::async(std::launch::async, [&] { return baixar(dois); });
  ASSERT_TRUE(servidor.esperar_segurados(1));
  auto c2 = std::async(std::launch::async, [&] { return baixar(dois); });
  // Gives the second call time to reach the server; counting at once could miss an extra request.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(servidor.total_de_pedidos(), 1u);  // the others wait for the first transfer of the target
  servidor.liberar();
  for (auto* c : {&c1, &c2}) {
    auto r = c->get();
    ASSERT_TRUE(r.ok) << r.texto;
    EXPECT_EQ(r.json()["ab"]["arquivo"], caminho("ab.png"));
  }
  EXPECT_EQ(servidor.total_de_pedidos(), 1u);
  EXPECT_EQ(conteudo(pasta() / "ab.png"), std::string(50000, 'x'));
}

TEST_F(Baixar, SoHttpEHttps) {
  PastaTemporaria fora;
  gravar(fora.caminho() / "segredo", "local");
  const std::string arquivo_local = "file://" + (fora.caminho() / "segredo").string();
  servidor.servir("/desvio", ServidorHttp::Resposta::redirecionar(302, arquivo_local));
  // The first entry names the file: address directly, so it is written by hand, as pedido would
  // prefix the server's base. The second reaches the same file through a redirect, so the scheme
  // has to be checked on each hop too.
  const Json pedidos = Json::array({
      Json{{"id", "aa"}, {"url", arquivo_local}, {"thumbnailUrl", arquivo_local}, {"mimeType", "text/plain"}},
      pedido("bb", "/desvio", "/desvio", "text/plain"),
  });
  auto r = baixar(pedidos);
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.json(), Json::parse(R"({"aa":{"arquivo":null,"miniatura":null},"bb":{"arquivo":null,"miniatura":null}})"));
  // Counts every entry in the folder, so a leftover partial file would fail this as well.
  EXPECT_EQ(std::distance(fs::directory_iterator(pasta()), fs::directory_iterator()), 0);
}

TEST_F(Baixar, ServidorParadoAbortaSemDeixarArquivo) {
  ServidorHttp::Resposta parada = ServidorHttp::Resposta::texto(200, std::string(10000, 'p'));
  parada.segurar_apos = 10;
  servidor.servir("/parado", parada);
  fs::create_directories(pasta());
  http::Limites limites;
  // Less than 100 bytes per second for one second ends the transfer. The route stops after 10
  // bytes, so the call must fail by itself, well within the ten seconds allowed below.
  limites.tempo_lento = 1s;
  limites.bytes_por_segundo = 100;
  const auto alvo = pasta() / "ab.png";
  const auto inicio = std::chrono::steady_clock::now();
  auto r = midia::baixar_para_arquivo(servidor.url("/parado"), alvo, limites);
  EXPECT_FALSE(r.ok());
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 10s);
  EXPECT_FALSE(fs::exists(alvo));
  EXPECT_FALSE(fs::exists(pasta() / "ab.parcial"));

  // A large body is streamed whole onto the target.
  auto grande = std::make_shared<std::string>(24u << 20, 'g');
  ServidorHttp::Resposta g;
  // The 24 MiB body is handed over through a shared pointer instead of being copied into the
  // response.
  g.corpo_compartilhado = grande;
  servidor.servir("/grande", g);
  ASSERT_TRUE(midia::baixar_para_arquivo(servidor.url("/grande"), alvo).ok());
  EXPECT_EQ(fs::file_size(alvo), grande->size());
  servidor.servir("/falta", ServidorHttp::Resposta::texto(404, ""));
  // An HTTP error status is reported as text, and the body that came with it must not replace the
  // target.
  EXPECT_EQ(midia::baixar_para_arquivo(servidor.url("/falta"), alvo).erro(), "HTTP 404");
  EXPECT_EQ(fs::file_size(alvo), grande->size());  // an earlier file stays
}

}  // namespace
}  // namespace quorla::testes
