// The dispatcher: name matching, argument reading by type and table order, sync and task execution.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>

#include "apoio/app_de_teste.h"
#include "apoio/despacho.h"
#include "programa/argumentos.h"

namespace quorla {
namespace {

using testes::chamar;

// The answers of calls dispatched without waiting, in the order they come; the one marked last ends the wait.
class Respostas {
 public:
  // The callback keeps `this`, so the object must outlive the calls still pending. Mark one call
  // alone as `ultima`: setting the promise a second time throws.
  Responder para(std::string rotulo, bool ultima = false) {
    return [this, rotulo = std::move(rotulo), ultima](Saida s) {
      std::lock_guard g(m_);
      lista_.push_back(rotulo + " " + (s.ok() ? s->json : "erro " + s.erro()));
      if (ultima) todas_.set_value();
    };
  }
  // Can be called once per object, because a promise gives out its future a single time. It
  // returns when the marked answer arrives, whether or not the others have.
  void esperar() { todas_.get_future().wait(); }
  // Returns a copy made under the lock, since answers may be added from other threads meanwhile.
  std::vector<std::string> lista() {
    std::lock_guard g(m_);
    return lista_;
  }

 private:
  std::mutex m_;
  std::vector<std::string> lista_;
  std::promise<void> todas_;
};

// Gives each test its own shell and state, so vault entries, an open store and recorded calls do
// not carry over. The task runner comes from a static accessor instead of being built here.
class Despachante : public ::testing::Test {
 protected:
  testes::AppDeTeste app;
  Estado estado;
  // Built from the two members above it, so it stays declared after them.
  Contexto ctx{app, estado, Tarefas::compartilhadas()};

  // True when the call was rejected by argument reading (the body never ran).
  bool rejeitado_nos_argumentos(const testes::Resposta& r, std::string_view nome) {
    // Argument errors start with the command's name, as in "comando selo:", while errors from a
    // body, such as the one about the store not being open, do not. That lets tests accept a call
    // whose body fails but whose arguments were read.
    return r.tratado && !r.ok && r.texto.rfind("comando " + std::string(nome) + ":", 0) == 0;
  }
};

TEST_F(Despachante, TabelaTemOs47NomesDistintosComDezTarefasOCofreEmFilaEAsEscritasDaSincroniaEmOrdem) {
  const auto& t = tabela_de_comandos();
  // The table's size and the size of the set of names are both checked against 47; a repeated name
  // would shrink the set and fail the second check.
  ASSERT_EQ(t.size(), 47u);
  std::set<std::string_view> nomes;
  std::set<std::string_view> tarefas;
  std::set<std::string_view> em_fila;
  std::set<std::string_view> em_ordem;
  for (const auto& c : t) {
    nomes.insert(c.nome);
    if (c.execucao == Execucao::tarefa) tarefas.insert(c.nome);
    if (c.execucao == Execucao::em_fila) em_fila.insert(c.nome);
    if (c.execucao == Execucao::em_ordem) em_ordem.insert(c.nome);
    EXPECT_GE(c.nome.size(), 4u);
    EXPECT_LE(c.nome.size(), 27u);
  }
  EXPECT_EQ(nomes.size(), 47u);
  // These are whole-set comparisons, so moving a command to another kind of execution fails here
  // even when the total stays the same. The three sets hold 10, 3 and 3 names, which leaves 31
  // commands outside them.
  EXPECT_EQ(tarefas, (std::set<std::string_view>{"importar_historico", "midia_baixar", "midia_preparar",
                                                 "midia_subir", "abrir_arquivo", "salvar_em_downloads",
                                                 "salvar_arquivo", "mostrar_na_pasta", "conversas",
                                                 "total_nao_lidas"}));
  EXPECT_EQ(em_fila, (std::set<std::string_view>{"cofre_ler", "cofre_gravar", "cofre_apagar"}));
  EXPECT_EQ(em_ordem, (std::set<std::string_view>{"gravar_conversas", "ingerir", "estado_gravar"}));
}

TEST_F(Despachante, NomesSoExatos) {
  // Near misses in case, trailing characters and length; none may be matched by prefix or after
  // trimming.
  for (const char* nome : {"Selo", "selo ", "sel", "SELO", "", "selo\n", "a_very_long_command_name_that_is_too_long"}) {
    EXPECT_FALSE(chamar(ctx, nome, R"({"total":1})").tratado) << nome;
  }
  EXPECT_TRUE(chamar(ctx, "selo", R"({"total":1})").tratado);
  EXPECT_FALSE(chamar(ctx, "quorla", "{}").tratado);
}

TEST_F(Despachante, InteirosEstritos) {
  // The accepted range is exactly that of int64_t: 9223372036854775807 passes and one more is
  // refused. Whole values written as 2.0 or 1e3 are refused too, so it is the written form that
  // counts and not just the value.
  struct Caso {
    const char* args;
    bool aceito;
  } casos[] = {
      {R"({"total":3})", true},
      {R"({"total":-3})", true},
      {R"({"total":9223372036854775807})", true},
      {R"({"total":-9223372036854775808})", true},
      {R"({"total":2.5})", false},
      {R"({"total":2.0})", false},
      {R"({"total":1e3})", false},
      {R"({"total":"3"})", false},
      {R"({"total":9223372036854775808})", false},
      {R"({"total":null})", false},
      {R"({})", false},
      {R"({"total":true})", false},
  };
  for (const auto& c : casos) {
    auto r = chamar(ctx, "selo", c.args);
    EXPECT_EQ(!rejeitado_nos_argumentos(r, "selo"), c.aceito) << c.args << " -> " << r.texto;
  }
  auto r = chamar(ctx, "selo", R"({"total":2.5})");
  // The message names the faulty argument between backticks.
  EXPECT_NE(r.texto.find("`total`"), std::string::npos) << r.texto;
}

TEST_F(Despachante, ArgumentosEmOrdemDaTabelaEChavesExtrasIgnoradas) {
  // cofre_gravar without `valor`: rejected naming `valor`, and nothing was stored.
  auto r = chamar(ctx, "cofre_gravar", R"({"nome":"x"})");
  ASSERT_TRUE(rejeitado_nos_argumentos(r, "cofre_gravar")) << r.texto;
  EXPECT_NE(r.texto.find("`valor`"), std::string::npos);
  // The arrow looks through the result of the read to the optional inside it: a secret that is
  // absent is a successful read with no value.
  EXPECT_FALSE(app.cofre_ler("x")->has_value());
  // Both missing: the first in table order is named.
  r = chamar(ctx, "cofre_gravar", R"({})");
  EXPECT_NE(r.texto.find("`nome`"), std::string::npos);
  // Extra keys change nothing.
  r = chamar(ctx, "selo", R"({"total":1,"outra":[1,2],"mais":null})");
  EXPECT_FALSE(rejeitado_nos_argumentos(r, "selo")) << r.texto;
}

TEST_F(Despachante, CofreEsperaOPromptForaDaLinhaQueChamaERespondeEmOrdem) {
  // The first vault call waits, as on an unlock prompt, until the gate opens.
  std::promise<void> portao;
  std::shared_future<void> aberto = portao.get_future().share();
  std::atomic<bool> primeira{true};
  app.ao_usar_cofre = [&] {
    // `exchange` returns the old value, so the first vault call sees true and waits on the gate,
    // while later ones see false and go straight on.
    if (primeira.exchange(false)) aberto.wait();
  };
  Respostas r;
  // Each dispatch returns at once, while the first call still waits on the gate.
  ASSERT_TRUE(despachar_comando(ctx, "cofre_gravar", ArgumentosJson{R"({"nome":"sessao","valor":"a"})"}, r.para("gravar")));
  ASSERT_TRUE(despachar_comando(ctx, "cofre_ler", ArgumentosJson{R"({"nome":"sessao"})"}, r.para("ler")));
  ASSERT_TRUE(despachar_comando(ctx, "cofre_apagar", ArgumentosJson{R"({"nome":"sessao"})"}, r.para("apagar")));
  ASSERT_TRUE(despachar_comando(ctx, "cofre_ler", ArgumentosJson{R"({"nome":"sessao"})"}, r.para("ler", true)));
  // Nothing may have been answered yet: the three later calls are queued behind the first, though
  // the hook would not hold them.
  EXPECT_TRUE(r.lista().empty());
  portao.set_value();
  r.esperar();
  // The values prove the order as well as the labels do: the first read finds "a", and the read
  // after the deletion finds null.
  EXPECT_EQ(r.lista(), (std::vector<std::string>{"gravar null", R"(ler "a")", "apagar null", "ler null"}));
}

TEST_F(Despachante, EscritasDaSincroniaMandadasSemEsperarRespondemNaOrdemSemEsperarOCofre) {
  // The writes below need an open store; without one they would answer an error.
  ASSERT_TRUE(chamar(ctx, "banco_abrir", R"({"usuario":"eu"})").ok);
  std::promise<void> portao;
  std::shared_future<void> aberto = portao.get_future().share();
  // Here each vault call waits, not just the first, so the vault stays blocked until the gate
  // opens near the end.
  app.ao_usar_cofre = [&] { aberto.wait(); };
  Respostas r;
  // The vault waits on its prompt; the sync's writes go by it. A large page of conversations, then the cursor
  // with nothing to hold it up, then a batch of messages: each answer in the order sent.
  ASSERT_TRUE(despachar_comando(ctx, "cofre_ler", ArgumentosJson{R"({"nome":"sessao"})"}, r.para("cofre")));
  std::vector<std::string> esperadas;
  for (int pagina = 0; pagina < 4; ++pagina) {
    Json lista = Json::array();
    // Pages alternate between 400 conversations and 1, so a short page follows a long one and
    // would overtake it if the writes ran side by side. Ids start at page times 1000, so they do
    // not repeat: page 2 runs from c2000 to c2399.
    for (int i = 0; i < (pagina % 2 ? 1 : 400); ++i) lista.push_back({{"id", "c" + std::to_string(pagina * 1000 + i)}});
    const std::string p = std::to_string(pagina);
    ASSERT_TRUE(despachar_comando(ctx, "gravar_conversas", ArgumentosJson{Json{{"lista", lista}}.dump()}, r.para("conversas " + p)));
    ASSERT_TRUE(despachar_comando(ctx, "ingerir", ArgumentosJson{R"({"msgs":[],"eu":"eu","aberta":null,"fonte":"sync"})"}, r.para("mensagens " + p)));
    // The cursor of page 3 is the twelfth and last write, so its answer ends the wait.
    ASSERT_TRUE(despachar_comando(ctx, "estado_gravar", ArgumentosJson{Json{{"chave", "cursor"}, {"valor", "s" + p}}.dump()}, r.para("cursor " + p, pagina == 3)));
    esperadas.insert(esperadas.end(), {"conversas " + p + " null", "mensagens " + p + R"( {"conversas":[],"entregar":[],"faltando":[],"novas":[]})", "cursor " + p + " null"});
  }
  r.esperar();
  // The vault's answer is missing from the expected list because the gate is still closed at this
  // point.
  EXPECT_EQ(r.lista(), esperadas);
  // The stored cursor is that of the last page, so the writes took effect in order and were not
  // merely answered in order.
  EXPECT_EQ(chamar(ctx, "estado_ler", R"({"chave":"cursor"})").texto, R"("s3")");
  portao.set_value();
  // This read queues behind the vault call still waiting, so once it is answered the earlier one
  // has been too. Its callback uses `r`, which must not be destroyed before that.
  ASSERT_TRUE(chamar(ctx, "cofre_ler", R"({"nome":"sessao"})").ok);
}

TEST_F(Despachante, OpcionaisAusentesENulosIguais) {
  for (const char* args : {R"({"conversa":"c"})", R"({"conversa":"c","antesDe":null,"limite":null})"}) {
    auto r = chamar(ctx, "mensagens", args);
    // The body may still fail because no store is open; what counts is that the arguments were
    // accepted.
    EXPECT_FALSE(rejeitado_nos_argumentos(r, "mensagens")) << r.texto;
  }
  // Being optional does not loosen the type: a number given as a string is refused, not treated as
  // absent.
  for (const char* args : {R"({"conversa":"c","antesDe":"1"})", R"({"conversa":"c","depoisDe":"1"})"}) {
    auto r = chamar(ctx, "mensagens", args);
    EXPECT_TRUE(rejeitado_nos_argumentos(r, "mensagens")) << args;
  }
}

TEST_F(Despachante, CorpoBrutoNaoServeAComandoJson) {
  // The name is known, so the call counts as handled and fails while its arguments are read.
  auto r = testes::chamar_bruto(ctx, "selo", CorpoBruto{{1, 2, 3}, {}});
  EXPECT_TRUE(rejeitado_nos_argumentos(r, "selo")) << r.texto;
}

TEST_F(Despachante, ArgumentosQueNaoSaoJson) {
  EXPECT_TRUE(rejeitado_nos_argumentos(chamar(ctx, "selo", "{"), "selo"));
  EXPECT_TRUE(rejeitado_nos_argumentos(chamar(ctx, "selo", "[1]"), "selo"));
  // Valid JSON, but 600 arrays deep: the nesting alone gets it refused.
  std::string fundo(600, '[');
  fundo += std::string(600, ']');
  auto r = chamar(ctx, "gravar_conversas", R"({"lista":)" + fundo + "}");
  EXPECT_TRUE(rejeitado_nos_argumentos(r, "gravar_conversas")) << r.texto;
}

// Keys given twice are looked for only for the readers that refuse them; any other argument keeps the last.
TEST_F(Despachante, ChavesRepetidasSoParaQuemAsRecusa) {
  auto r = chamar(ctx, "midia_locais", R"({"pedidos":[{"id":"ab","id":"cd","mimeType":"x"}]})");
  EXPECT_TRUE(rejeitado_nos_argumentos(r, "midia_locais")) << r.texto;
  EXPECT_NE(r.texto.find("repetido"), std::string::npos) << r.texto;
  r = chamar(ctx, "gravar_preferencias", R"({"prefs":{"fecharEsconde":true,"fecharEsconde":false}})");
  EXPECT_TRUE(rejeitado_nos_argumentos(r, "gravar_preferencias")) << r.texto;
  // The list of messages reads as it is; the body then finds no store open.
  r = chamar(ctx, "ingerir", R"({"msgs":[{"id":1,"id":2}],"eu":"a","aberta":null,"fonte":"sync"})");
  EXPECT_EQ(r.texto, "Banco local ainda não foi aberto");
}

TEST_F(Despachante, TarefaRespondeNoPool) {
  // A task command with an ill-typed argument answers its rejection from the task.
  auto r = chamar(ctx, "midia_baixar", R"({"pedidos":{}})");
  // `pedidos` is an object where a list is needed. The rejection has the same form as that of a
  // command run without the task pool.
  EXPECT_TRUE(rejeitado_nos_argumentos(r, "midia_baixar")) << r.texto;
}

TEST(Leitores, TiposDaTabela) {
  using namespace argumentos;
  // The second argument lists the keys given twice; these values have none, so the tests look at
  // types alone.
  const std::set<std::string> nenhuma;
  EXPECT_TRUE(Leitor<uint64_t>::ler(Json::parse("18446744073709551615"), nenhuma).ok());
  EXPECT_FALSE(Leitor<uint64_t>::ler(Json::parse("-1"), nenhuma).ok());
  EXPECT_FALSE(Leitor<uint64_t>::ler(Json::parse("1.5"), nenhuma).ok());
  EXPECT_TRUE(Leitor<std::vector<std::string>>::ler(Json::parse(R"(["a","b"])"), nenhuma).ok());
  // One element of the wrong type refuses the whole list.
  EXPECT_FALSE(Leitor<std::vector<std::string>>::ler(Json::parse(R"(["a",1])"), nenhuma).ok());
  // Null is a value like any other for plain Json, but it is not an empty list for a vector, nor
  // an empty string further down. Only the optional reader takes it as absent.
  EXPECT_TRUE(Leitor<Json>::ler(Json(nullptr), nenhuma).ok());
  EXPECT_FALSE(Leitor<std::vector<Json>>::ler(Json(nullptr), nenhuma).ok());
  EXPECT_TRUE((Leitor<std::map<std::string, std::string>>::ler(Json::parse(R"({"a":"1"})"), nenhuma).ok()));
  EXPECT_FALSE((Leitor<std::map<std::string, std::string>>::ler(Json::parse(R"({"a":1})"), nenhuma).ok()));
  EXPECT_FALSE(Leitor<std::string>::ler(Json(nullptr), nenhuma).ok());
  EXPECT_TRUE(Leitor<std::optional<std::string>>::ler(Json(nullptr), nenhuma).ok());
}

TEST(Leitores, PedidoObjetoOuListaEChaveRepetida) {
  using namespace argumentos;
  // Goes through `ler_objeto` because the reader needs the repeated keys as well as the value, and
  // parsed Json alone no longer shows them.
  auto ok = [](const char* texto) {
    auto o = ler_objeto(std::string(R"({"pedidos":)") + texto + "}");
    if (!o) return false;
    return Leitor<std::vector<midia::Pedido>>::ler(o->valores["pedidos"], o->repetidas["pedidos"]).ok();
  };
  EXPECT_TRUE(ok(R"([{"id":"ab","mimeType":"image/png"}])"));
  // The list form takes fields by position, so an absent field has to be given as null. The
  // three-item list below, which leaves one out, is refused.
  EXPECT_TRUE(ok(R"([["ab",null,"http://x/t","image/png"]])"));
  EXPECT_TRUE(ok(R"([{"id":"ab","mimeType":"x","outra":1}])"));
  EXPECT_FALSE(ok(R"([["ab",null,"image/png"]])"));
  EXPECT_FALSE(ok(R"([{"id":"ab"}])"));
  EXPECT_FALSE(ok(R"([{"id":"ab","mimeType":null}])"));
  EXPECT_FALSE(ok(R"([{"id":"ab","id":"cd","mimeType":"x"}])"));
}

TEST(Leitores, PreferenciasObjetoOuLista) {
  using namespace argumentos;
  // The parsed object is used without a check, so each text passed in must be valid JSON.
  auto ler = [](const char* texto) {
    auto o = ler_objeto(std::string(R"({"prefs":)") + texto + "}");
    return Leitor<Preferencias>::ler(o->valores["prefs"], o->repetidas["prefs"]);
  };
  EXPECT_EQ(*ler("{}"), (Preferencias{true, true, true}));
  // A list fills the fields by position and those left over keep their default of true: two values
  // give {false, false, true}. More than three are refused.
  EXPECT_EQ(*ler("[false,false]"), (Preferencias{false, false, true}));
  EXPECT_EQ(*ler(R"({"iconeBandeja":false,"x":1})"), (Preferencias{true, true, false}));
  EXPECT_FALSE(ler("[false,false,false,false]").ok());
  EXPECT_FALSE(ler(R"({"iconeBandeja":null})").ok());
  EXPECT_FALSE(ler(R"({"fecharEsconde":true,"fecharEsconde":false})").ok());
  EXPECT_FALSE(ler("true").ok());
}

}  // namespace
}  // namespace quorla
