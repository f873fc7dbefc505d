// Reading a JSON text from a stream part by part: the value and the verdict of ler_json for the whole text.
#include <gtest/gtest.h>

#include <sstream>

#include "base/json.h"
#include "base/json_em_partes.h"

namespace quorla {
namespace {

Resultado<Json> em_partes(const std::string& texto) {
  std::stringbuf fluxo(texto);
  return ler_json_em_partes(fluxo);
}

std::string aninhado(int niveis) { return std::string(size_t(niveis), '[') + std::string(size_t(niveis), ']'); }

TEST(JsonEmPartes, OMesmoValorEOMesmoVeredictoQueOTextoInteiro) {
  // Texts longer than the 64 KiB the reader takes at a time, with an escape astride every boundary.
  std::string longo;
  for (int i = 0; i < 40000; ++i) longo += "ab\\\"c\\\\";
  const std::string casos[] = {
      R"({})", R"( { } )", R"({"v":1,"app":"quorla","messages":[]})",
      R"({"messages":[ {"id":1,"t":"x"} , {"id":2,"l":[1,[2,{"a":"]}"}]]} ],"users":[],"v":1})",
      R"({"a":1,"a":[2]})", R"({"a":[1],"a":2})", R"({"k\u00e9":"\ud83d\ude00","n":-0.5e3,"x":[true,false,null]})",
      "{\"a\":\"" + longo + "\",\"l\":[\"" + longo + "\",{\"b\":\"" + longo + "\"}]}",
      // Refused: syntax between the parts, inside them, and after the value.
      R"({"a":1,})", R"({"a":[1,]})", R"({"a" 1})", R"({"a":1 "b":2})", R"({"a":[1 2]})", R"({a:1})",
      R"({"a":tru})", R"({"a":01})", R"({"a":"x)", R"({"a":[1)", R"({"a":1)", R"({"a":1}x)", R"({"a":1}{})",
      "{\"a\":\"\x01\"}", std::string("{\"a\":1}\0", 8), std::string("{\"a\":\0}", 7), "{\"a\":\"\xff\"}", "{\"\xc3\":1}", R"({"a":[{"b":}]})",
      R"({"a":[1]])", R"({"a":{"b":1]})", "",
      // Not objects, read whole; a byte order mark only at the very start.
      R"([1,2])", R"("x")", " 7 ", "\xEF\xBB\xBF{\"a\":1}", " \xEF\xBB\xBF{\"a\":1}",
      // Nesting: 512 levels from the top are taken, 513 are not, whichever part holds them.
      "{\"m\":[" + aninhado(510) + "]}", "{\"m\":[" + aninhado(511) + "]}", "{\"m\":" + aninhado(511) + "}",
      "{\"m\":" + aninhado(512) + "}", "{\"m\":[{\"a\":" + aninhado(509) + "}]}",
      "{\"m\":[{\"a\":" + aninhado(510) + "}]}",
      // White space past a block, let go as it is crossed; a NUL byte anywhere, read no further.
      std::string(200000, ' ') + "7", std::string(200000, ' ') + "{\"a\":" + std::string(200000, '\n') + "[1] }",
      std::string(200000, ' ') + std::string(1, '\0'), "{\"a\":\"" + std::string(100000, 'x') + std::string(1, '\0') + "\"}",
      "[" + std::string(100000, ' ') + std::string(1, '\0') + "]",
  };
  for (const auto& texto : casos) {
    const auto inteiro = ler_json(texto);
    const auto partes = em_partes(texto);
    const std::string nome = texto.substr(0, 80);
    ASSERT_EQ(partes.ok(), inteiro.ok()) << nome << (partes.ok() ? "" : " → " + partes.erro());
    if (inteiro.ok()) EXPECT_EQ(escrever_json(*partes), escrever_json(*inteiro)) << nome;
  }
}

}  // namespace
}  // namespace quorla
