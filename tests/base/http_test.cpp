// The HTTP client against a real server on loopback: statuses, redirects and protocols, limits, stalls,
// uploads, streaming to a file, and failure texts that never quote the URL.
#include "base/http.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "apoio/app_de_teste.h"
#include "apoio/servidor_http.h"

namespace quorla::http {
namespace {

using testes::ServidorHttp;
using R = ServidorHttp::Resposta;

// Pre-signed URLs carry credentials in the query; none of it may surface in a failure text.
constexpr const char* segredo = "assinatura=SEGREDO123";

// Header names are matched without regard to case, and the query string reaches the server
// unchanged.
TEST(Http, BaixaCorpoECabecalhos) {
  ServidorHttp s;
  auto r = R::texto(200, "olá mundo");
  r.cabecalhos.push_back({"X-Coisa", "valor"});
  s.servir("/a", r);
  auto d = baixar(s.url("/a?x=1"));
  ASSERT_TRUE(d.ok()) << d.falha().texto;
  EXPECT_EQ(d->corpo, "olá mundo");
  EXPECT_EQ(d->resposta.status, 200);
  ASSERT_NE(d->resposta.cabecalho("x-coisa"), nullptr);
  EXPECT_EQ(*d->resposta.cabecalho("X-COISA"), "valor");
  ASSERT_EQ(s.pedidos().size(), 1u);
  EXPECT_EQ(s.pedidos()[0].metodo, "GET");
  EXPECT_EQ(s.pedidos()[0].alvo, "/a?x=1");
}

// Any status from 200 to 299 succeeds, even an unassigned one such as 299. Others fail with the
// code and its standard phrase, or with the code alone when there is no phrase, as for 599.
TEST(Http, StatusForaDe2xxFalhaComCodigoEFraseSemLerOCorpo) {
  ServidorHttp s;
  struct Caso {
    int status;
    bool ok;
    const char* texto;
  } casos[] = {{200, true, ""},
               {204, true, ""},
               {299, true, ""},
               {304, false, "304 Not Modified"},
               {404, false, "404 Not Found"},
               {500, false, "500 Internal Server Error"},
               {503, false, "503 Service Unavailable"},
               {599, false, "599"}};
  for (const auto& c : casos) {
    // 204 and 304 responses carry no body by definition. The others get 1 MiB, none of which may
    // show up in the failure text.
    auto r = R::texto(c.status, c.status == 204 || c.status == 304 ? "" : std::string(1 << 20, 'x'));
    s.servir("/s", r);
    auto d = baixar(s.url("/s?") + segredo);
    EXPECT_EQ(d.ok(), c.ok) << c.status;
    if (!d.ok()) {
      EXPECT_EQ(d.falha().tipo, TipoDeFalha::status);
      EXPECT_EQ(d.falha().texto, c.texto);
      EXPECT_EQ(d.falha().status, c.status);
    }
  }
}

TEST(Http, SegueRedirecionamentosAteDez) {
  ServidorHttp s;
  // Builds a chain of eleven redirects, from /r0 to /r11. Starting at /r1 follows ten and
  // succeeds, while starting at /r0 needs one more and fails.
  for (int i = 0; i < 11; ++i) s.servir("/r" + std::to_string(i), R::redirecionar(302, "/r" + std::to_string(i + 1)));
  s.servir("/r11", R::texto(200, "fim"));
  auto dez = baixar(s.url("/r1"));  // r1 -> ... -> r11: ten redirects
  ASSERT_TRUE(dez.ok()) << dez.falha().texto;
  EXPECT_EQ(dez->corpo, "fim");

  auto onze = baixar(s.url("/r0?") + segredo);
  ASSERT_FALSE(onze.ok());
  // Running out of redirects counts as a sending failure, not a status failure, although the
  // server did answer with 302.
  EXPECT_EQ(onze.falha().tipo, TipoDeFalha::envio);
  EXPECT_EQ(onze.falha().texto.find("SEGREDO"), std::string::npos) << onze.falha().texto;
}

// The protocol limit has to hold for the first URL and again for each redirect target. Otherwise a
// server could point the client at a local file, which really exists here and would be readable.
TEST(Http, SoHttpEHttpsTambemNosRedirecionamentos) {
  ServidorHttp s;
  testes::PastaTemporaria pasta;
  auto arquivo = pasta.caminho() / "segredo.txt";
  std::ofstream(arquivo) << "conteudo local";
  s.servir("/para-arquivo", R::redirecionar(302, "file://" + arquivo.string()));
  s.servir("/para-ftp", R::redirecionar(301, "ftp://127.0.0.1/x"));

  for (std::string url : {"file://" + arquivo.string(), std::string("ftp://127.0.0.1:1/x?") + segredo,
                          s.url("/para-arquivo"), s.url("/para-ftp?") + segredo, std::string("nem uma url ") + segredo}) {
    auto d = baixar(url);
    ASSERT_FALSE(d.ok()) << url;
    EXPECT_EQ(d.falha().tipo, TipoDeFalha::envio) << url;
    EXPECT_EQ(d.falha().texto.find("SEGREDO"), std::string::npos) << d.falha().texto;
    // Stronger than the check for the secret: the text may not hold any URL, including the address
    // a redirect led to.
    EXPECT_EQ(d.falha().texto.find("://"), std::string::npos) << d.falha().texto;
  }
}

TEST(Http, SemServidorEhFalhaDeEnvio) {
  std::string url;
  {
    // The server lives only in this block. Once it is destroyed nothing answers at its address, so
    // the connection itself fails.
    ServidorHttp s;
    url = s.url("/x?") + segredo;
  }
  auto d = baixar(url);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.falha().tipo, TipoDeFalha::envio);
  EXPECT_FALSE(d.falha().texto.empty());
  EXPECT_EQ(d.falha().texto.find("SEGREDO"), std::string::npos) << d.falha().texto;
}

// The same 1000 bytes are served with and without an announced length, so both ways of meeting the
// limit give the same result. The limit is inclusive: 999 fails and 1000 passes.
TEST(Http, LimiteDoCorpo) {
  ServidorHttp s;
  s.servir("/anunciado", R::texto(200, std::string(1000, 'a')));
  R sem_tamanho;  // no Content-Length: the cap is met while reading
  sem_tamanho.gerar = [](const ServidorHttp::Escrever& w) {
    for (int i = 0; i < 10; ++i)
      if (!w(std::string(100, 'b'))) return;
  };
  s.servir("/corrido", sem_tamanho);

  Limites l;
  l.corpo_maximo = 999;
  for (const char* caminho : {"/anunciado", "/corrido"}) {
    auto d = baixar(s.url(caminho), l);
    ASSERT_FALSE(d.ok()) << caminho;
    EXPECT_EQ(d.falha().tipo, TipoDeFalha::grande) << caminho;
  }
  l.corpo_maximo = 1000;
  for (const char* caminho : {"/anunciado", "/corrido"}) {
    auto d = baixar(s.url(caminho), l);
    ASSERT_TRUE(d.ok()) << caminho << ": " << d.falha().texto;
    EXPECT_EQ(d->corpo.size(), 1000u);
  }
}

// The headers arrived before the cut, so the failure belongs to the body and keeps status 200,
// unlike a connection that never produced a response.
TEST(Http, CorpoInterrompidoEhFalhaDoCorpo) {
  ServidorHttp s;
  auto r = R::texto(200, std::string(100000, 'c'));
  r.cortar_apos = 10;
  s.servir("/cortado", r);
  auto d = baixar(s.url("/cortado?") + segredo);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.falha().tipo, TipoDeFalha::corpo);
  EXPECT_EQ(d.falha().status, 200);
  EXPECT_EQ(d.falha().texto.find("SEGREDO"), std::string::npos) << d.falha().texto;
}

// The server sends 100 of 1000 bytes and then holds the rest. Without the low-speed limit the
// download would wait for as long as the server lives.
TEST(Http, TransferenciaParadaEhAbortada) {
  ServidorHttp s;
  auto r = R::texto(200, std::string(1000, 'd'));
  r.segurar_apos = 100;  // held until the server ends
  s.servir("/parado", r);
  Limites l;
  l.tempo_lento = std::chrono::seconds(1);
  l.bytes_por_segundo = 1000;  // curl averages over a few seconds; a higher floor keeps the test short
  auto inicio = std::chrono::steady_clock::now();
  auto d = baixar(s.url("/parado"), l);
  auto gasto = std::chrono::steady_clock::now() - inicio;
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.falha().tipo, TipoDeFalha::corpo);
  // The bound is loose on purpose: it shows that the transfer was aborted without depending on the
  // exact second.
  EXPECT_LT(gasto, std::chrono::seconds(10));
}

TEST(Http, CorpoSeguradoSegueAoLiberar) {
  ServidorHttp s;
  auto r = R::texto(200, std::string(5000, 'e'));
  r.segurar_apos = 10;
  s.servir("/segurado", r);
  // The download blocks until the body is complete, so it needs its own thread while this one
  // waits for the hold and then releases it.
  auto futuro = std::async(std::launch::async, [&] { return baixar(s.url("/segurado")); });
  ASSERT_TRUE(s.esperar_segurados(1));
  EXPECT_EQ(s.em_andamento(), 1);
  s.liberar();
  auto d = futuro.get();
  ASSERT_TRUE(d.ok()) << d.falha().texto;
  EXPECT_EQ(d->corpo, std::string(5000, 'e'));
  EXPECT_EQ(s.em_andamento(), 0);
}

// The upload path treats the method as plain text and must send the body whole for each one. The
// server replies with the size it received, which also checks that a response body is delivered
// after an upload.
TEST(Http, EnvioComQualquerMetodoCabecalhosECorpo) {
  ServidorHttp s;
  s.rota("/subir", [](const ServidorHttp::Pedido& p) { return R::texto(201, "recebi " + std::to_string(p.corpo.size())); });
  for (const char* metodo : {"PUT", "POST", "PATCH"}) {
    Pedido p;
    p.metodo = metodo;
    p.url = s.url("/subir");
    p.cabecalhos = {{"Content-Type", "image/png"}, {"X-Amz-Meta", "m"}, {"X-Vazio", ""}};
    p.corpo = corpo_de_texto(std::string(300000, 'z'));
    std::string recebido;
    Receptor rec;
    // The body may arrive in several pieces, so each call appends. The lambda holds recebido by
    // reference, which must outlive executar.
    rec.ao_receber = [&](std::string_view b) -> Feito {
      recebido.append(b);
      return feito();
    };
    auto d = executar(p, rec);
    ASSERT_TRUE(d.ok()) << metodo << ": " << d.falha().texto;
    EXPECT_EQ(d->status, 201);
    EXPECT_EQ(recebido, "recebi 300000");
    auto pedido = s.pedidos().back();
    EXPECT_EQ(pedido.metodo, metodo);
    EXPECT_EQ(pedido.corpo, std::string(300000, 'z'));
    ASSERT_NE(pedido.cabecalho("content-type"), nullptr);
    EXPECT_EQ(*pedido.cabecalho("content-type"), "image/png");
    EXPECT_EQ(*pedido.cabecalho("x-amz-meta"), "m");
    ASSERT_NE(pedido.cabecalho("x-vazio"), nullptr);  // a header with an empty value is still sent
    EXPECT_EQ(*pedido.cabecalho("x-vazio"), "");
    // curl can add "Expect: 100-continue" to larger uploads by itself and then wait for the
    // server's go-ahead. The client must not send it.
    EXPECT_EQ(pedido.cabecalho("expect"), nullptr);
  }
}

// A 307 keeps the method and the body, so the body already sent to /velho must be read again from
// its start for /novo. A source that could not go back would send nothing the second time.
TEST(Http, EnvioReenviaOCorpoNumRedirecionamento307) {
  ServidorHttp s;
  s.servir("/velho", R::redirecionar(307, "/novo"));
  s.rota("/novo", [](const ServidorHttp::Pedido& p) { return R::texto(200, p.metodo + ":" + p.corpo); });
  Pedido p;
  p.metodo = "PUT";
  p.url = s.url("/velho");
  p.corpo = corpo_de_texto("dados");
  std::string recebido;
  Receptor rec;
  rec.ao_receber = [&](std::string_view b) -> Feito {
    recebido.append(b);
    return feito();
  };
  auto d = executar(p, rec);
  ASSERT_TRUE(d.ok()) << d.falha().texto;
  EXPECT_EQ(recebido, "PUT:dados");
}

// An error raised by the caller's own callback comes back word for word instead of as a curl
// message. The kind tells the two sides apart: destino for the receiver and origem for the source
// of the upload.
TEST(Http, FalhasDoReceptorEDaOrigemTrazemOProprioTexto) {
  ServidorHttp s;
  s.servir("/x", R::texto(200, "abc"));
  Pedido p;
  p.url = s.url("/x");
  Receptor rec;
  rec.ao_receber = [](std::string_view) -> Feito { return falha("disco cheio"); };
  auto d = executar(p, rec);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.falha().tipo, TipoDeFalha::destino);
  EXPECT_EQ(d.falha().texto, "disco cheio");

  Pedido envio;
  envio.metodo = "PUT";
  envio.url = s.url("/x");
  // Announces ten bytes, but the reader fails on its first call, before giving any.
  envio.corpo = CorpoDoPedido{10, [](char*, size_t) -> Resultado<size_t> { return falha("arquivo sumiu"); }, {}};
  auto e = executar(envio, Receptor{});
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(e.falha().tipo, TipoDeFalha::origem);
  EXPECT_EQ(e.falha().texto, "arquivo sumiu");
}

TEST(Http, BaixarParaArquivo) {
  ServidorHttp s;
  testes::PastaTemporaria pasta;
  std::string grande(3 << 20, '\0');
  // Since 7 and 256 share no factor, the pattern runs through all 256 byte values, NUL and line
  // endings included. Any text conversion on the way to the file would change it.
  for (size_t i = 0; i < grande.size(); ++i) grande[i] = char(i * 7);
  auto r = R::texto(200, "");
  r.corpo_compartilhado = std::make_shared<const std::string>(grande);
  s.servir("/grande", r);
  s.servir("/falta", R::texto(404, "não"));

  auto destino = pasta.caminho() / "a.parcial";
  auto d = baixar_para_arquivo(s.url("/grande"), destino);
  ASSERT_TRUE(d.ok()) << d.falha().texto;
  EXPECT_EQ(d->bytes, grande.size());
  std::ifstream f(destino, std::ios::binary);
  std::string lido((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(lido, grande);

  auto outro = pasta.caminho() / "b.parcial";
  auto falta = baixar_para_arquivo(s.url("/falta"), outro);
  ASSERT_FALSE(falta.ok());
  EXPECT_EQ(falta.falha().texto, "404 Not Found");
  // A refused status must leave no file behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(outro));
}

// Each response is held after its first byte, so both can be held at once only if the requests
// really overlap. If they shared one connection in turn, the wait for two would not be met.
TEST(Http, PedidosSimultaneosUsamConexoesProprias) {
  ServidorHttp s;
  auto r = R::texto(200, "ok");
  r.segurar_apos = 1;
  s.servir("/x", r);
  auto a = std::async(std::launch::async, [&] { return baixar(s.url("/x")); });
  auto b = std::async(std::launch::async, [&] { return baixar(s.url("/x")); });
  ASSERT_TRUE(s.esperar_segurados(2));
  EXPECT_EQ(s.em_andamento(), 2);
  s.liberar();
  EXPECT_TRUE(a.get().ok());
  EXPECT_TRUE(b.get().ok());
  EXPECT_EQ(s.maximo_em_andamento(), 2);
}

}  // namespace
}  // namespace quorla::http
