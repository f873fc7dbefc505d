// Quitting while a history import writes its transaction: the import is let to end, its answer is given
// with the store still open, only then is the store closed, and no command is taken meanwhile.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <future>
#include <thread>

#include "apoio/pacote_de_teste.h"
#include "apoio/servidor_http.h"
#include "base_do_banco.h"
#include "programa/encerramento.h"
#include "mensagens_de_teste.h"

namespace quorla {
namespace {

class Encerramento : public testes::BaseDoBanco {
 protected:
  Expediente expediente;
  Contexto com_expediente{app, estado, Tarefas::compartilhadas(), &expediente};

  // True while another connection holds the file's write lock (the import's immediate transaction).
  bool escrita_em_curso() {
    sqlite3* db = nullptr;
    bool ocupado = false;
    if (sqlite3_open_v2(arquivo().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      ocupado = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY;
      if (!ocupado) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return ocupado;
  }
};

TEST_F(Encerramento, SairDuranteAImportacaoEsperaElaTerminar) {
  abrir();
  constexpr int total = 40000;
  Json mensagens = Json::array();
  for (int id = 1; id <= total; ++id) {
    Json m = testes::do_servico(id, "c" + std::to_string(id % 20));
    m["key"] = "p:P" + std::to_string(id);
    mensagens.push_back(std::move(m));
  }
  Json doc = {{"v", 1}, {"app", "quorla"}, {"userId", "eu"}, {"messages", mensagens}};
  auto chave = testes::chave_aleatoria();
  testes::ServidorHttp servidor;
  servidor.servir("/pacote", testes::ServidorHttp::Resposta::texto(200, testes::pacote(doc.dump(), chave)));

  std::promise<Saida> resposta;
  auto futuro = resposta.get_future();
  std::atomic<bool> banco_aberto_na_resposta{false};
  Json args = {{"chave", testes::chave_em_texto(chave)}, {"url", servidor.url("/pacote")}, {"eu", "eu"}};
  ASSERT_TRUE(despachar_comando(com_expediente, "importar_historico", ArgumentosJson{args.dump()}, [&](Saida s) {
    banco_aberto_na_resposta = static_cast<bool>(*estado.banco.travar());
    resposta.set_value(std::move(s));
  }));
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!escrita_em_curso()) {
    ASSERT_NE(futuro.wait_for(std::chrono::milliseconds(1)), std::future_status::ready)
        << "the import ended before its transaction was seen";
    ASSERT_LT(std::chrono::steady_clock::now(), limite);
  }

  ASSERT_TRUE(encerrar_trabalho(estado, expediente, std::chrono::seconds(60)));
  ASSERT_EQ(futuro.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  auto r = futuro.get();
  ASSERT_TRUE(r.ok()) << r.erro();
  EXPECT_EQ(Json::parse(r->json)["mensagens"], total);
  EXPECT_TRUE(banco_aberto_na_resposta);
  EXPECT_FALSE(*estado.banco.travar());
  EXPECT_EQ(numero("SELECT COUNT(*) FROM messages"), total);

  // Nothing is taken any more.
  for (const char* nome : {"total_nao_lidas", "midia_baixar"}) {
    bool respondeu = false;
    ASSERT_TRUE(despachar_comando(com_expediente, nome, ArgumentosJson{R"({"pedidos":[]})"}, [&](Saida s) {
      respondeu = true;
      EXPECT_EQ(s.ok() ? s->json : s.erro(), texto_encerrando) << nome;
    }));
    EXPECT_TRUE(respondeu) << nome;
  }
}

}  // namespace
}  // namespace quorla
