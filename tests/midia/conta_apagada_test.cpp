// A media write that found the account just before its sign-out erased it leaves nothing of that account
// on disk: the erasure comes between the command reading the account and creating its folder.
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "apoio/app_de_teste.h"
#include "apoio/despacho.h"
#include "apoio/servidor_http.h"
#include "programa/despachante.h"

namespace quorla::testes {
namespace {

namespace fs = std::filesystem;

// Holds the first data-folder request after `segurar()` until `soltar()`: a media command asks for the
// folder right after reading the account.
class AppQueSegura : public AppDeTeste {
 public:
  Resultado<fs::path> pasta_base_de_dados() override {
    if (segurando_.exchange(false)) {
      chegou_.set_value();
      solto_.wait();
    }
    return AppDeTeste::pasta_base_de_dados();
  }
  void segurar() {
    chegou_ = {};
    soltar_ = {};
    solto_ = soltar_.get_future().share();
    segurando_ = true;
  }
  bool esperar_chegada() { return chegou_.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready; }
  void soltar() { soltar_.set_value(); }

 private:
  std::atomic<bool> segurando_{false};
  std::promise<void> chegou_, soltar_;
  std::shared_future<void> solto_;
};

class ContaApagada : public ::testing::Test {
 protected:
  AppQueSegura app;
  Estado estado;
  Contexto ctx{app, estado, Tarefas::compartilhadas()};
  ServidorHttp servidor;

  fs::path pasta() const { return app.dados() / "midia" / "chat-u1"; }

  // Runs the command, erasing the account while it is between reading the account and its folder.
  Resposta com_saida_no_meio(const std::string& nome, const std::string& args) {
    EXPECT_TRUE(chamar(ctx, "banco_abrir", R"({"usuario":"u1"})").ok);
    app.segurar();
    auto futuro = std::async(std::launch::async, [&] { return chamar(ctx, nome, args); });
    EXPECT_TRUE(app.esperar_chegada());
    EXPECT_TRUE(chamar(ctx, "banco_apagar", R"({"usuario":"u1"})").ok);
    app.soltar();
    return futuro.get();
  }
};

TEST_F(ContaApagada, NadaDaContaSobraNaPasta) {
  servidor.servir("/f", ServidorHttp::Resposta::texto(200, "bytes"));
  testes::PastaTemporaria origem;
  std::ofstream(origem.caminho() / "foto.jpg") << "12345";

  struct Caso {
    std::string nome, args, resposta;
  } casos[] = {
      {"midia_preparar",
       Json{{"origem", (origem.caminho() / "foto.jpg").string()}, {"id", "ab"}, {"mime", "image/jpeg"}, {"limite", 10}}.dump(),
       "Nenhuma conta aberta"},
      {"midia_baixar",
       Json{{"pedidos", {{{"id", "ab"}, {"url", servidor.url("/f")}, {"thumbnailUrl", servidor.url("/f")},
                          {"mimeType", "image/jpeg"}}}}}.dump(),
       R"({"ab":{"arquivo":null,"miniatura":null}})"},
  };
  for (const auto& c : casos) {
    auto r = com_saida_no_meio(c.nome, c.args);
    EXPECT_EQ(r.texto, c.resposta) << c.nome;
    EXPECT_FALSE(fs::exists(pasta())) << c.nome;
  }

  // The next sign-in of the same account starts with an empty folder and writes normally.
  ASSERT_TRUE(chamar(ctx, "banco_abrir", R"({"usuario":"u1"})").ok);
  auto r = chamar(ctx, casos[1].nome, casos[1].args);
  EXPECT_EQ(r.json()["ab"]["arquivo"], (pasta() / "ab.jpg").string()) << r.texto;
}

}  // namespace
}  // namespace quorla::testes
