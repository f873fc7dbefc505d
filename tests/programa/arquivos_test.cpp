// The file commands through the dispatcher, against a loopback server and the recording test shell.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>

#include "apoio/conta_de_midia.h"
#include "apoio/servidor_http.h"

namespace quorla::testes {
namespace {

// Sends the four file commands to the dispatcher as JSON text and checks three things after each
// call: the answer, the files left on disk, and the calls recorded by the test shell. The loopback
// server counts its requests, so a test can tell a copy that was reused from one that was fetched
// again. Opened files are kept in a folder named after the id under `arquivos`, while saves go to
// `Downloads` or to a path the caller gives. Later assertions in a test build on the files,
// request counts and recorded calls left by earlier ones, so the order of the steps matters.
class Arquivos : public ::testing::Test, public ContaDeMidia {
 protected:
  ServidorHttp servidor;
  fs::path arquivos() const { return app.dados() / "arquivos"; }
  fs::path downloads() const { return app.raiz() / "Downloads"; }

  // Takes `url` and `local` as Json rather than strings so that a test can pass null for a source
  // that is absent.
  Resposta abrir(const Json& url, const Json& local, const std::string& nome, const std::string& id) {
    return chamar(ctx, "abrir_arquivo", Json{{"url", url}, {"local", local}, {"nome", nome}, {"id", id}}.dump());
  }
  // Keeps the recorded calls that start with "abrir " and cuts those six characters, leaving the
  // opened paths in call order. Calls of other kinds, such as "revelar", are left out.
  std::vector<std::string> aberturas() {
    std::vector<std::string> r;
    for (auto& c : app.chamadas())
      if (c.rfind("abrir ", 0) == 0) r.push_back(c.substr(6));
    return r;
  }
};

TEST_F(Arquivos, AbrirBaixaUmaVezEReusaACopia) {
  servidor.servir("/doc", ServidorHttp::Resposta::texto(200, "conteúdo do pdf"));
  auto r = abrir(servidor.url("/doc"), nullptr, "relatório.pdf", "aa-11");
  ASSERT_TRUE(r.ok) << r.texto;
  const fs::path alvo = arquivos() / "aa-11" / "relatório.pdf";
  EXPECT_EQ(conteudo(alvo), "conteúdo do pdf");
  // The local path does not exist, yet the request count below stays at 1: the answer comes from
  // the copy the first call stored under the same id and name.
  r = abrir(servidor.url("/doc"), "/nao/existe", "relatório.pdf", "aa-11");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(servidor.total_de_pedidos(), 1u);
  EXPECT_EQ(aberturas(), (std::vector<std::string>{alvo.string(), alvo.string()}));
  // Only the copy is left in the folder: no temporary sibling.
  EXPECT_EQ(std::distance(fs::directory_iterator(alvo.parent_path()), fs::directory_iterator()), 1);

  // From a local copy, without the network.
  gravar(app.raiz() / "local.txt", "local");
  // The local file exists, so it is copied and the URL goes unused; the request count is still 1
  // afterwards.
  r = abrir(servidor.url("/doc"), (app.raiz() / "local.txt").string(), "nota.txt", "bb");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(conteudo(arquivos() / "bb" / "nota.txt"), "local");
  EXPECT_EQ(servidor.total_de_pedidos(), 1u);

  // With no usable source the answer is the same whether the local path is null or names a missing
  // file. A URL the server does not serve gets a different message.
  EXPECT_EQ(abrir(nullptr, nullptr, "x.pdf", "cc").texto, "O arquivo não está neste computador");
  EXPECT_EQ(abrir(nullptr, (app.raiz() / "sumiu").string(), "x.pdf", "cc").texto, "O arquivo não está neste computador");
  EXPECT_EQ(abrir(servidor.url("/falta"), nullptr, "x.pdf", "cc").texto, "O arquivo não está mais disponível no servidor.");
  // A failed download must leave nothing under the final name, because a file found there is what
  // a later call would reuse.
  EXPECT_FALSE(fs::exists(arquivos() / "cc" / "x.pdf"));
  // Two openings of the report and one of the note; the three failed calls added none.
  EXPECT_EQ(aberturas().size(), 3u);
}

// Files that would run or install something are not handed to the desktop, whatever their name pretends: the
// answer is the copy's path (for "Mostrar na pasta"), and no copy keeps an execute bit.
TEST_F(Arquivos, ArquivoQueExecutaNaoEAberto) {
  // Refusal can come from the name or from the content, so each row gives both. "pacote.DEB" is
  // refused despite its capitals, "foto.jpg" because it starts with "#!", and "notas.txt" although
  // its desktop entry header comes on the second line. The last two rows must still open.
  struct {
    std::string nome, conteudo;
    bool executavel;  // the local copy's execute bit
    bool recusado;
  } casos[] = {
      {"foto.jpg.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c 'touch /tmp/x'\n", false, true},
      {"foto\xE2\x80\xAEgpj.desktop", "[Desktop Entry]\n", false, true},  // shown as "fotopotksed.jpg" without the fix
      {"instalar.sh", "echo oi\n", false, true},
      {"pacote.DEB", "!<arch>\n", false, true},
      {"setup.exe", "MZ\x90", false, true},
      {"app.AppImage", "\x7f" "ELF", false, true},
      {"foto.jpg", "#!/bin/sh\necho disfarçado\n", false, true},           // a script by its first bytes
      {"notas.txt", "# Notas\n[Desktop Entry]\n", false, true},             // a desktop entry by its content
      {"programa", "\x7f" "ELF\x02\x01", false, true},
      {"relatorio.pdf", "%PDF-1.7", false, false},
      {"leia.txt", "texto", true, false},  // the copy loses the bit: a plain text that opens as one
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // An id for each row gives each copy a folder of its own, so no row reuses an earlier copy and
    // the folder listing below finds this row's file.
    const std::string id = "ex" + std::to_string(n++);
    const fs::path origem = app.raiz() / ("origem-" + id);
    gravar(origem, c.conteudo);
    fs::permissions(origem, c.executavel ? fs::perms(0755) : fs::perms(0644));
    // The recorded calls pile up over the whole loop, so each row compares against the count just
    // before its own call.
    const auto antes = aberturas().size();
    auto r = abrir(nullptr, origem.string(), c.nome, id);
    ASSERT_TRUE(r.ok) << r.texto;
    // Takes the entry found in the folder instead of joining `c.nome`, so the check does not
    // depend on how the name was stored.
    const fs::path copia = *fs::directory_iterator(arquivos() / id);
    EXPECT_EQ((fs::status(copia).permissions() & fs::perms(0111)), fs::perms::none) << "execute bit kept";
    if (c.recusado) {
      EXPECT_EQ(r.json(), copia.string());
      EXPECT_EQ(aberturas().size(), antes) << "handed to the desktop";
    } else {
      EXPECT_EQ(r.texto, "null");
      EXPECT_EQ(aberturas().size(), antes + 1);
    }
  }
}

TEST_F(Arquivos, NomesPerigososFicamNaPasta) {
  servidor.servir("/d", ServidorHttp::Resposta::texto(200, "d"));
  std::string cjk;
  // Each character takes 3 bytes, so the name is 600 bytes long. The expected cut at 255 bytes
  // keeps 85 whole characters and splits none.
  for (int i = 0; i < 200; ++i) cjk += "\xE6\x96\x87";  // U+6587
  // The id becomes the folder and the name becomes the file, both cleaned by the same rules:
  // separators and colons turn into "_", and leading dots go. So "../../fora.txt" becomes
  // ".._.._fora.txt" and then "_.._fora.txt", while "..", left with nothing, becomes "arquivo".
  struct {
    std::string nome, id;
    fs::path esperado;
  } casos[] = {
      {"..", "..", fs::path("arquivo") / "arquivo"},
      {"/", "/", fs::path("_") / "_"},
      {"../../fora.txt", "../x", fs::path("_x") / "_.._fora.txt"},
      {"con:", "con:", fs::path("con_") / "con_"},
      {cjk, "a", fs::path("a") / cjk.substr(0, 255)},
  };
  for (const auto& c : casos) {
    auto r = abrir(servidor.url("/d"), nullptr, c.nome, c.id);
    ASSERT_TRUE(r.ok) << c.nome << ": " << r.texto;
    EXPECT_EQ(conteudo(arquivos() / c.esperado), "d") << c.nome;
    EXPECT_EQ(aberturas().back(), (arquivos() / c.esperado).string());
  }
  // Nothing was written outside "arquivos".
  for (const auto& e : fs::directory_iterator(app.dados())) EXPECT_EQ(e.path().filename(), "arquivos");
}

TEST_F(Arquivos, SalvarEmDownloadsComNomeLivre) {
  fs::create_directories(downloads());
  servidor.servir("/a", ServidorHttp::Resposta::texto(200, "A"));
  auto salvar = [&](const std::string& nome, const std::string& url) {
    return chamar(ctx, "salvar_em_downloads", Json{{"url", url}, {"nome", nome}}.dump());
  };
  // Matched by index with `nomes` below. A taken name gets a number before its last extension,
  // starting at 2: the second "a.b.c" becomes "a.b (2).c", and "relatorio", with no extension,
  // gets it at the end.
  std::vector<std::string> esperados = {"a.pdf", "a (2).pdf", "a (3).pdf", "relatorio", "relatorio (2)",
                                        "a.b.c", "a.b (2).c"};
  std::vector<std::string> nomes = {"a.pdf", "a.pdf", "a.pdf", "relatorio", "relatorio", "a.b.c", "a.b.c"};
  for (size_t i = 0; i < nomes.size(); ++i) {
    auto r = salvar(nomes[i], servidor.url("/a"));
    ASSERT_TRUE(r.ok) << r.texto;
    // The answer carries the final path, which is how the caller learns of a name that was
    // changed.
    EXPECT_EQ(r.json(), (downloads() / esperados[i]).string());
    EXPECT_EQ(conteudo(downloads() / esperados[i]), "A");
  }
  auto r = salvar("../b:c.txt", servidor.url("/a"));
  EXPECT_EQ(r.json(), (downloads() / "_b_c.txt").string());

  // The download comes first: a failed one creates no file.
  const auto antes = std::distance(fs::directory_iterator(downloads()), fs::directory_iterator());
  EXPECT_EQ(salvar("x.pdf", servidor.url("/falta")).texto, "O arquivo não está mais disponível no servidor.");
  std::string fechado;
  {
    // The server is destroyed at the end of this block, so its URL leads to a port where it no
    // longer listens. That tests a failed connection, as opposed to an error answer from a live
    // server.
    ServidorHttp outro;
    fechado = outro.url("/x");
  }
  EXPECT_EQ(salvar("x.pdf", fechado).texto, "Não deu para baixar o arquivo. Confira a internet.");
  // A `file:` URL is turned down with the network message, and the count below shows that nothing
  // was copied.
  EXPECT_EQ(salvar("x.pdf", "file:///etc/hostname").texto, "Não deu para baixar o arquivo. Confira a internet.");
  EXPECT_EQ(std::distance(fs::directory_iterator(downloads()), fs::directory_iterator()), antes);

  // With the folder gone the download works but the write fails. The comparison covers just the
  // start of the message, leaving the detail after it free to vary.
  fs::remove_all(downloads());
  r = salvar("y.pdf", servidor.url("/a"));
  EXPECT_EQ(r.texto.rfind("Não deu para gravar o arquivo: ", 0), 0u) << r.texto;
}

TEST_F(Arquivos, SalvarArquivoDeCopiaLocalOuDaUrl) {
  servidor.servir("/s", ServidorHttp::Resposta::texto(200, "da rede"));
  // The local copy and the server hold different bodies, so the content of the destination tells
  // which source was used.
  gravar(app.raiz() / "copia", "local");
  const fs::path destino = app.raiz() / "escolhido.bin";
  auto salvar = [&](const Json& url, const Json& local, const std::string& caminho) {
    return chamar(ctx, "salvar_arquivo", Json{{"url", url}, {"local", local}, {"caminho", caminho}}.dump());
  };
  auto r = salvar(servidor.url("/s"), (app.raiz() / "copia").string(), destino.string());
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, "null");
  EXPECT_EQ(conteudo(destino), "local");
  EXPECT_EQ(servidor.total_de_pedidos(), 0u);

  // A missing local copy falls back to the URL, and the destination, which held "local", is
  // overwritten.
  r = salvar(servidor.url("/s"), (app.raiz() / "sumiu").string(), destino.string());
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(conteudo(destino), "da rede");
  EXPECT_EQ(servidor.total_de_pedidos(), 1u);

  EXPECT_EQ(salvar(nullptr, nullptr, destino.string()).texto, "O arquivo não está neste computador");
  EXPECT_EQ(salvar(servidor.url("/falta"), nullptr, destino.string()).texto,
            "O arquivo não está mais disponível no servidor.");
  // Missing parent folders are not created; the save fails instead.
  r = salvar(servidor.url("/s"), nullptr, (app.raiz() / "nao" / "existe" / "x").string());
  EXPECT_EQ(r.texto.rfind("Não deu para gravar o arquivo: ", 0), 0u) << r.texto;
  // The explicit length 2 keeps the NUL byte in the string. A path cut at that NUL would name
  // `destino` itself and overwrite it with "local"; the last check shows it still holds "da rede".
  r = salvar(nullptr, (app.raiz() / "copia").string(), destino.string() + std::string("\0x", 2));
  EXPECT_EQ(r.texto.rfind("Não deu para gravar o arquivo: ", 0), 0u) << r.texto;
  EXPECT_EQ(conteudo(destino), "da rede");
}

TEST_F(Arquivos, MostrarNaPastaUsaOCaminhoCanonico) {
  gravar(app.raiz() / "p" / "f.txt", "x");
  auto r = chamar(ctx, "mostrar_na_pasta", Json{{"caminho", (app.raiz() / "p" / ".." / "p" / "f.txt").string()}}.dump());
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(app.chamadas().back(), "revelar " + fs::canonical(app.raiz() / "p" / "f.txt").string());
  // A path that does not exist fails before reaching the shell: the one recorded call is still the
  // earlier "revelar".
  r = chamar(ctx, "mostrar_na_pasta", Json{{"caminho", (app.raiz() / "nada").string()}}.dump());
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.texto.empty());
  EXPECT_EQ(app.chamadas().back().rfind("revelar ", 0), 0u);
  EXPECT_EQ(app.chamadas().size(), 1u);
}

// A file manager that takes its time must not hold the thread that delivered the call (the window's).
TEST_F(Arquivos, MostrarNaPastaNaoPrendeQuemChamou) {
  gravar(app.raiz() / "f.txt", "x");
  std::promise<void> chamada_voltou;
  auto voltou = chamada_voltou.get_future().share();
  std::atomic<bool> viu_a_volta{false};
  // The hook waits for the signal that is set after the dispatch returns. Were it run on the
  // calling thread, that signal could not come, the wait would end after 5 seconds and the flag
  // would stay false.
  app.ao_revelar = [&] { viu_a_volta = voltou.wait_for(std::chrono::seconds(5)) == std::future_status::ready; };
  std::promise<Saida> resposta;
  auto futuro = resposta.get_future();
  ASSERT_TRUE(despachar_comando(ctx, "mostrar_na_pasta", ArgumentosJson{Json{{"caminho", (app.raiz() / "f.txt").string()}}.dump()},
                                [&](Saida s) { resposta.set_value(std::move(s)); }));
  chamada_voltou.set_value();
  // Waits longer than the hook's 5 seconds, so even a blocked hook finishes and the failure shows
  // up in the flag below.
  ASSERT_EQ(futuro.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(futuro.get().ok());
  EXPECT_TRUE(viu_a_volta);
}

// Saves of one name that run at once each take a name of their own: none overwrites another.
TEST_F(Arquivos, SalvarEmDownloadsAoMesmoTempoNaoDividemONome) {
  fs::create_directories(downloads());
  constexpr int juntos = 4;
  for (int rodada = 0; rodada < 20; ++rodada) {
    ServidorHttp segurado;
    for (int i = 0; i < juntos; ++i) {
      auto r = ServidorHttp::Resposta::texto(200, "corpo " + std::to_string(i));
      r.segurar_apos = 0;  // all answers go on together
      segurado.servir("/" + std::to_string(i), r);
    }
    const std::string nome = "r" + std::to_string(rodada) + ".txt";
    std::vector<std::future<Resposta>> salvando;
    for (int i = 0; i < juntos; ++i) {
      salvando.push_back(std::async(std::launch::async, [&, i] {
        return chamar(ctx, "salvar_em_downloads", Json{{"url", segurado.url("/" + std::to_string(i))}, {"nome", nome}}.dump());
      }));
    }
    // All four requests must be held at the server before any is released, so the saves reach the
    // choice of a name close together. Twenty rounds give a clash more chances to show.
    ASSERT_TRUE(segurado.esperar_segurados(juntos));
    segurado.liberar();
    // Sets drop duplicates, so a shared path would make the first count fall below 4, and two
    // files with the same body would lower the second.
    std::set<std::string> caminhos, conteudos;
    for (auto& f : salvando) {
      auto r = f.get();
      ASSERT_TRUE(r.ok) << r.texto;
      caminhos.insert(r.json().get<std::string>());
    }
    for (const auto& c : caminhos) conteudos.insert(conteudo(c));
    ASSERT_EQ(caminhos.size(), size_t(juntos)) << "rodada " << rodada;
    ASSERT_EQ(conteudos.size(), size_t(juntos)) << "rodada " << rodada;
  }
}

}  // namespace
}  // namespace quorla::testes
