// Splicing stored JSON object texts: accepted exactly when the document path reads the same object, and
// the spliced text equal to what the JSON writer gives.
#include <gtest/gtest.h>

#include "banco/conversas.h"
#include "banco/mensagens.h"
#include "banco/objeto_json.h"
#include "base_do_banco.h"

namespace quorla {
namespace {

using banco::membros_de_topo;

TEST(ObjetoJson, AceitaSoOQueSabeReproduzir) {
  struct {
    const char* texto;
    bool aceito;
  } casos[] = {
      {R"({})", true},
      {R"({"a":1,"b":[1,{"c":null}],"c":"x\"y\\u00e9\n","d":-0.5,"e":true,"f":false})", true},
      {" { \"a\" : 1 , \"b\" : [ ] } ", true},
      {R"({"a":"\ud83d\ude00"})", true},
      {"{\"a\":\"\xc3\xa9\"}", true},
      {R"({"b":1,"a":2})", false},              // keys out of order
      {R"({"a":1,"a":2})", false},              // repeated
      {R"({"a\u0062":1})", false},              // a key with an escape
      {R"({"a":1e3})", false},                  // exponent: left to the document path
      {R"({"a":01})", false},
      {R"({"a":1.})", false},
      {R"({"a":.5})", false},
      {R"({"a":"\ud83d"})", false},             // a lone surrogate
      {R"({"a":"\ude00"})", false},
      {R"({"a":"\x"})", false},
      {"{\"a\":\"\x01\"}", false},              // a raw control character
      {"{\"a\":\"\xc3\"}", false},              // cut UTF-8
      {"{\"a\":\"\xc0\xaf\"}", false},          // overlong
      {"{\"a\":\"\xed\xa0\x80\"}", false},      // an encoded surrogate
      {R"({"a":1,})", false},
      {R"({"a":[1,]})", false},
      {R"({"a":tru})", false},
      {R"([1,2])", false},
      {R"("x")", false},
      {R"({"a":1} x)", false},
      {R"({"a":1)", false},
      {"", false},
  };
  for (const auto& c : casos) {
    auto m = membros_de_topo(c.texto);
    EXPECT_EQ(m.has_value(), c.aceito) << c.texto;
    if (m) {
      // Whatever is accepted, the document path reads as the same object.
      auto doc = ler_json(c.texto);
      ASSERT_TRUE(doc.ok()) << c.texto;
      EXPECT_EQ(Json::parse(banco::com_membros(*m, {})), *doc) << c.texto;
    }
  }
  // Depth: 512 levels; whatever is accepted, the parser takes too.
  auto aninhado = [](int n) { return std::string("{\"a\":") + std::string(n - 1, '[') + std::string(n - 1, ']') + "}"; };
  EXPECT_TRUE(membros_de_topo(aninhado(512)));
  EXPECT_FALSE(membros_de_topo(aninhado(513)));
  for (int n : {511, 512, 513}) {
    if (membros_de_topo(aninhado(n))) EXPECT_TRUE(ler_json(aninhado(n)).ok()) << n;
  }
}

// Accepted only where the writer gives the text back byte for byte; some such texts are still left out.
TEST(ObjetoJson, CanonicoSoOQueOEscritorEscreve) {
  struct {
    const char* texto;
    bool aceito;
  } casos[] = {
      {R"({})", true},
      {R"({"a":1,"b":[1,{"c":null,"d":"x"}],"e":"x\"y\\\n\t\b\f\r\u0001\u001f","f":true,"g":false,"h":-5})", true},
      {"{\"a\":\"\xc3\xa9\x7f\xf0\x9f\x98\x80\"}", true},   // raw UTF-8 and DEL, as written
      {R"({"a":0,"b":-1,"c":123456789012345678})", true},
      {R"({"":1,"a":{"":[],"b":{}}})", true},
      {R"({"a":"\u00e9"})", false},                     // the writer writes é itself
      {R"({"a":"\ud83d\ude00"})", false},
      {R"({"a":"\u007f"})", false},
      {R"({"a":"\/"})", false},
      {R"({"a":"\u000a"})", false},                     // written as \n
      {R"({"a":"\u001F"})", false},                     // upper case
      {R"({"a": 1})", false},
      {R"({"a":[1, 2]})", false},
      {" {}", false},
      {"{}\n", false},
      {R"({"a":{"c":1,"b":2}})", false},                 // keys out of order below the top
      {R"({"a":{"b":1,"b":2}})", false},
      {R"({"a":[{"\u0062":1}]})", false},
      {R"({"a":1.5})", false},                           // left to the document path
      {R"({"a":1e2})", false},
      {R"({"a":-0})", false},
      {R"({"a":1234567890123456789})", false},
      {"\xef\xbb\xbf{}", false},                        // a byte order mark, which the parser skips
      {R"({"b":1,"a":2})", false},
  };
  for (const auto& c : casos) {
    std::vector<banco::MembroDeTopo> m;
    const bool aceito = banco::membros_canonicos(c.texto, m);
    EXPECT_EQ(aceito, c.aceito) << c.texto;
    if (aceito) {
      auto doc = ler_json(c.texto);
      ASSERT_TRUE(doc.ok()) << c.texto;
      EXPECT_EQ(escrever_json(*doc), c.texto);
      EXPECT_EQ(banco::com_membros(m, {}), c.texto);
    }
  }
  auto aninhado = [](int n) { return std::string("{\"a\":") + std::string(n - 1, '[') + std::string(n - 1, ']') + "}"; };
  std::vector<banco::MembroDeTopo> m;
  EXPECT_TRUE(banco::membros_canonicos(aninhado(512), m));
  EXPECT_FALSE(banco::membros_canonicos(aninhado(513), m));
}

// Long texts are scanned several bytes at a time: whatever ends a plain run is found at any position.
TEST(ObjetoJson, TextoLongoComEspecialEmQualquerPosicao) {
  const char* especiais[] = {"\\\"", "\\\\", "\\n", "\\u0001", "\xc3\xa9", "\x7f", "\"", "\x01", "\x80", "\xc3"};
  for (const char* e : especiais) {
    for (size_t i = 0; i < 20; ++i) {
      const std::string texto = "{\"a\":\"" + std::string(i, 'x') + e + std::string(19 - i, 'y') + "\"}";
      const bool lido = ler_json(texto).ok();
      std::vector<banco::MembroDeTopo> m;
      EXPECT_EQ(banco::membros_de_topo(texto, m), lido) << texto;
      EXPECT_EQ(banco::membros_canonicos(texto, m), lido && escrever_json(*ler_json(texto)) == texto) << texto;
    }
  }
}

TEST(ObjetoJson, SubstituiRemoveEAcrescentaEmOrdem) {
  const Json original = Json::parse(R"({"B":1,"a":{"x":[1,2]},"m":"é","z":null})");
  const std::string texto = escrever_json(original);
  auto m = membros_de_topo(texto);
  ASSERT_TRUE(m);
  std::string s = banco::com_membros(*m, {{"A", "true"}, {"a", "", true}, {"c", "\"n\""}, {"m", "2"}, {"zz", "[]"}});
  Json esperado = original;
  esperado["A"] = true;
  esperado.erase("a");
  esperado["c"] = "n";
  esperado["m"] = 2;
  esperado["zz"] = Json::array();
  EXPECT_EQ(s, escrever_json(esperado));
  EXPECT_EQ(banco::com_membros(*m, {}), texto);
  EXPECT_EQ(banco::como_texto_json("a\"b\\\n\x01é"), escrever_json(Json("a\"b\\\n\x01é")));

  // Members kept as stored are copied in runs: space between members or around a colon ends a run and is
  // dropped, while a value's own text stays as it is.
  const struct {
    const char* texto;
    std::vector<banco::Substituicao> subs;
    const char* esperado;
  } casos[] = {
      {R"({"a":1, "b" : 2,"c":3,"d":[1, 2],"e":4})", {{"c", "9"}}, R"({"a":1,"b":2,"c":9,"d":[1, 2],"e":4})"},
      {R"({ "a":1,"b":2 ,"c":3 })", {{"0", "0"}, {"b", "", true}}, R"({"0":0,"a":1,"c":3})"},
      {R"({"a":1,"b":2,"c":3})", {{"d", "4"}}, R"({"a":1,"b":2,"c":3,"d":4})"},
      {R"({"a":1,"b":2,"c":3})", {{"a", "0"}, {"c", "", true}}, R"({"a":0,"b":2})"},
      {R"({})", {{"a", "0"}}, R"({"a":0})"},
  };
  for (const auto& caso : casos) {
    auto membros = membros_de_topo(caso.texto);
    ASSERT_TRUE(membros) << caso.texto;
    EXPECT_EQ(banco::com_membros(*membros, caso.subs), caso.esperado) << caso.texto;
  }
}

class ListaDeConversas : public testes::BaseDoBanco {};

TEST_F(ListaDeConversas, TextoIgualAoDocumento) {
  abrir();
  ok("gravar_conversas",
     {{"lista", Json::parse(R"([
        {"id":"a","type":"GROUP","title":"Olá \"mundo\" \ud83d\ude00","draft":{"text":"x\n"},"isPinned":true,
         "unreadCount":3,"readUpToId":4,"leftAt":"t","members":[{"userId":"u","role":"ADMIN"}],
         "lastMessage":{"id":9,"publicId":"P9","conversationId":"a","senderId":"u","createdAt":"2024",
                        "content":"oi é","attachments":[{"id":"m1","size":1.5}],"reactions":[{"r":"+1"}]}},
        {"id":"b","updatedAt":"2023","weird":1e300},
        {"id":"c","updatedAt":"2022"}])")}});
  // Texts the splicing leaves to the document path: a key that needs an escape, a value that is no object,
  // a text that does not parse; and a message whose data is not an object.
  sql("UPDATE conversations SET data = '{\"id\":\"c\",\"k\\u00e9\":1}' WHERE id = 'c';"
      "INSERT INTO conversations (id, type, last_activity_at, data, last_message_key) VALUES "
      "('d', 'DIRECT', '2021', '[1]', 'lista'), ('e', 'DIRECT', '2020', 'quebrado', NULL);"
      "INSERT INTO messages (key, conversation_id, sender_id, type, created_at, updated_at, data, local_status) "
      "VALUES ('lista', 'd', '', 'TEXT', '', '', '[1,2]', 'PENDING');");
  auto r = chamar("conversas");
  ASSERT_TRUE(r.ok) << r.texto;
  auto lista = Json::parse(r.texto);
  ASSERT_EQ(lista.size(), 5u);
  for (const auto& entrada : lista) {
    // The same entry built through documents.
    // Entries whose stored text is not an object carry no "id" (a const operator[] must not look for it).
    const auto com_id = entrada.find("id");
    const std::string id = com_id != entrada.end() && com_id->is_string() ? com_id->get<std::string>() : "";
    Json esperado;
    com_conexao([&](banco::Conexao& c) {
      auto d = c.preparar(std::string("SELECT ") + banco::colunas_da_conversa +
                          " FROM conversations WHERE last_activity_at = ?");
      d->ligar(1, entrada["lastActivityAt"].get<std::string>());
      EXPECT_TRUE(*d->passo());
      auto linha = banco::ler_linha_da_conversa(*d);
      esperado = banco::conversa_em_json(*linha);
      esperado["lastActivityAt"] = linha->last_activity_at;
      esperado["lastLocal"] = nullptr;
      if (linha->last_message_key) {
        auto m = banco::mensagem_por_chave(c, *linha->last_message_key);
        if (*m) esperado["lastLocal"] = **m;
      }
      return 0;
    });
    EXPECT_EQ(entrada, esperado) << id;
  }
  // Canonical stored texts come back byte for byte as the JSON writer writes them.
  EXPECT_EQ(escrever_json(lista), r.texto);
  EXPECT_EQ(lista[0]["lastLocal"]["localStatus"], nullptr);
  EXPECT_EQ(lista[3]["lastLocal"], Json::parse("[1,2]"));
  EXPECT_EQ(lista[4]["isPinned"], false);
}

}  // namespace
}  // namespace quorla
