// Message queries: history pages, search and the media listing.
#include "base_do_banco.h"
#include "mensagens_de_teste.h"

namespace quorla {
namespace {

using testes::do_servico;
using testes::pendente;

class Consultas : public testes::BaseDoBanco {
 protected:
  void SetUp() override {
    abrir();
    ok("gravar_conversas", {{"lista", Json::array({testes::conversa_de_teste("c"), testes::conversa_de_teste("d")})}});
  }
  void ingerir(const Json& msgs) {
    ok("ingerir", {{"msgs", msgs}, {"eu", "eu"}, {"aberta", nullptr}, {"fonte", "sync"}});
  }
  void inserir(const Json& m) { ok("inserir_local", {{"mensagem", m}}); }
  // Ids of a result; pending messages show as their key.
  static std::vector<std::string> ids(const Json& lista) {
    std::vector<std::string> v;
    for (const auto& m : lista) v.push_back(m["id"].is_null() ? m["key"].get<std::string>() : m["id"].dump());
    return v;
  }
  static std::vector<std::string> faixa(int de, int ate) {
    std::vector<std::string> v;
    for (int i = de; i <= ate; ++i) v.push_back(std::to_string(i));
    return v;
  }
  static std::vector<std::string> mais(std::vector<std::string> v, const std::vector<std::string>& w) {
    v.insert(v.end(), w.begin(), w.end());
    return v;
  }
};

TEST_F(Consultas, PaginasDeMensagens) {
  Json lote = Json::array();
  for (int i = 1; i <= 600; ++i) lote.push_back(do_servico(i, "c"));
  lote.push_back(do_servico(1000, "d"));
  ingerir(lote);
  inserir(pendente("p", "c", testes::instante(1)));
  inserir(pendente("outra", "d", testes::instante(1)));
  const std::vector<std::string> p = {"eu:p"};

  struct Caso {
    Json args;
    std::vector<std::string> esperado;
  } casos[] = {
      {{{"conversa", "c"}}, mais(faixa(541, 600), p)},
      {{{"conversa", "c"}, {"antesDe", nullptr}, {"limite", nullptr}}, mais(faixa(541, 600), p)},
      {{{"conversa", "c"}, {"limite", 10}}, mais(faixa(591, 600), p)},
      {{{"conversa", "c"}, {"limite", 0}}, mais(faixa(600, 600), p)},
      {{{"conversa", "c"}, {"limite", -5}}, mais(faixa(600, 600), p)},
      {{{"conversa", "c"}, {"limite", 1000}}, mais(faixa(101, 600), p)},
      {{{"conversa", "c"}, {"antesDe", 591}, {"limite", 10}}, faixa(581, 590)},
      {{{"conversa", "c"}, {"antesDe", 591}}, faixa(531, 590)},
      {{{"conversa", "c"}, {"antesDe", 5}, {"limite", 1000}}, faixa(1, 4)},
      {{{"conversa", "c"}, {"antesDe", 1}}, {}},
      {{{"conversa", "nenhuma"}}, {}},
      // Newer pages, oldest first, never with the pending messages; `antesDe` wins when both are given.
      {{{"conversa", "c"}, {"depoisDe", 540}, {"limite", 5}}, faixa(541, 545)},
      {{{"conversa", "c"}, {"depoisDe", 0}}, faixa(1, 60)},
      {{{"conversa", "c"}, {"depoisDe", 597}}, faixa(598, 600)},
      {{{"conversa", "c"}, {"depoisDe", 600}}, {}},
      {{{"conversa", "c"}, {"depoisDe", nullptr}, {"limite", 10}}, mais(faixa(591, 600), p)},
      {{{"conversa", "c"}, {"antesDe", 591}, {"depoisDe", 100}, {"limite", 10}}, faixa(581, 590)},
  };
  for (const auto& c : casos) EXPECT_EQ(ids(ok("mensagens", c.args)), c.esperado) << c.args.dump();
}

TEST_F(Consultas, PendentesOrdenadosEOcultasFora) {
  ingerir(Json::array({do_servico(1, "c"), do_servico(2, "c"), do_servico(3, "c", {{"deletedAt", testes::instante(9)}})}));
  ok("apagada", {{"conversa", "c"}, {"id", 2}, {"escopo", "me"}, {"quando", testes::instante(10)}});
  inserir(pendente("b", "c", testes::instante(5)));
  inserir(pendente("a", "c", testes::instante(5)));
  inserir(pendente("antes", "c", testes::instante(4)));
  Json sem_data = pendente("sem", "c", "");
  sem_data.erase("createdAt");
  inserir(sem_data);
  inserir(pendente("oculta", "c", testes::instante(1), {{"hidden", true}}));
  // Deleted messages stay (the page shows a placeholder); hidden ones never come back.
  EXPECT_EQ(ids(ok("mensagens", {{"conversa", "c"}})),
            (std::vector<std::string>{"1", "3", "eu:sem", "eu:antes", "eu:a", "eu:b"}));
  auto lista = ok("mensagens", {{"conversa", "c"}});
  EXPECT_EQ(lista[1]["content"], nullptr);
  EXPECT_EQ(lista[0]["hidden"], false);
  EXPECT_EQ(lista[0]["localStatus"], nullptr);
}

TEST_F(Consultas, Busca) {
  int id = 0;
  auto com = [&](const std::string& conteudo, const Json& extra = Json::object()) {
    Json m = do_servico(++id, "c", {{"content", conteudo}});
    m.update(extra);
    return m;
  };
  ingerir(Json::array({
      com("Olá mundo"),                          // 1
      com("diga OLá"),                           // 2
      com("OLÁ em caixa alta"),                  // 3: LOWER folds ASCII only
      com("100% certo"),                         // 4
      com("a_b"),                                // 5
      com("axb"),                                // 6
      com("olá sistema", {{"type", "SYSTEM"}}),  // 7
      com("olá apagada", {{"deletedAt", testes::instante(99)}}),  // 8
      com("olá oculta"),                         // 9
      com("olá na foto", {{"type", "IMAGE"}}),   // 10
      com("olá enquete", {{"type", "POLL"}}),    // 11
  }));
  ingerir(Json::array({do_servico(12, "c", {{"content", nullptr}})}));
  ok("apagada", {{"conversa", "c"}, {"id", 9}, {"escopo", "me"}, {"quando", testes::instante(100)}});
  inserir(pendente("p", "c", testes::instante(1), {{"content", "olá pendente"}}));

  struct Caso {
    std::string termo;
    std::vector<std::string> esperado;
  } casos[] = {
      {" \u00a0Olá\t", {"10", "2", "1"}},
      {"OLÁ", {"10", "2", "1"}},  // the term is lower-cased fully; the content only in ASCII
      {"olÁ", {"10", "2", "1"}},
      {"caixa", {"3"}},
      {"100%", {"4"}},
      {"%", {"10", "6", "5", "4", "3", "2", "1"}},
      {"a_b", {"6", "5"}},
      {"_", {"10", "6", "5", "4", "3", "2", "1"}},
      {"", {"10", "6", "5", "4", "3", "2", "1"}},
      {"   ", {"10", "6", "5", "4", "3", "2", "1"}},
      {"nada disso", {}},
  };
  for (const auto& c : casos) EXPECT_EQ(ids(ok("buscar", {{"termo", c.termo}})), c.esperado) << c.termo;
}

TEST_F(Consultas, BuscaLimitadaA40MaisNovasPrimeiro) {
  Json lote = Json::array();
  for (int i = 1; i <= 45; ++i) lote.push_back(do_servico(i, "c"));
  ingerir(lote);
  auto r = ok("buscar", {{"termo", "MENSAGEM"}});
  EXPECT_EQ(ids(r), [&] {
    auto v = faixa(6, 45);
    std::reverse(v.begin(), v.end());
    return v;
  }());
}

TEST_F(Consultas, ComMidia) {
  Json lote = Json::array();
  const char* tipos[] = {"IMAGE", "VIDEO", "AUDIO", "DOCUMENT", "TEXT", "STICKER"};
  for (int i = 1; i <= 5004; ++i) lote.push_back(do_servico(i, i % 2 ? "c" : "d", {{"type", tipos[i % 6]}}));
  lote.push_back(do_servico(6000, "c", {{"type", "IMAGE"}, {"deletedAt", testes::instante(1)}}));
  lote.push_back(do_servico(6001, "c", {{"type", "VIDEO"}}));
  ingerir(lote);
  ok("apagada", {{"conversa", "c"}, {"id", 6001}, {"escopo", "me"}, {"quando", testes::instante(2)}});
  inserir(pendente("p", "c", testes::instante(1), {{"type", "IMAGE"}}));

  auto r = ok("com_midia");
  ASSERT_EQ(r.size(), 3337u);  // every media message: fewer than the cap of 5000
  EXPECT_EQ(r[0]["id"], 6001);  // hidden ones included
  EXPECT_EQ(r[0]["hidden"], true);
  int64_t anterior = INT64_MAX;
  for (const auto& m : r) {
    std::string tipo = m["type"];
    EXPECT_TRUE(tipo == "IMAGE" || tipo == "VIDEO" || tipo == "AUDIO" || tipo == "DOCUMENT") << tipo;
    EXPECT_TRUE(m["deletedAt"].is_null());
    EXPECT_LT(m["id"].get<int64_t>(), anterior);
    anterior = m["id"];
  }

  Json mais_midia = Json::array();
  for (int i = 7000; i < 9000; ++i) mais_midia.push_back(do_servico(i, "c", {{"type", "AUDIO"}}));
  ingerir(mais_midia);
  r = ok("com_midia");
  ASSERT_EQ(r.size(), 5000u);
  EXPECT_EQ(r[0]["id"], 8999);
}

}  // namespace
}  // namespace quorla
