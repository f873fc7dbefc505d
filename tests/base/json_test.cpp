// The JSON writer: byte for byte what nlohmann's compact dump writes, replacing what does not decode.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "base/json.h"
#include "base/utf8.h"

namespace quorla {
namespace {

std::string de_nlohmann(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

TEST(EscritaJson, IgualAoEscritorDoNlohmann) {
  std::string controles;
  for (int c = 0; c < 0x20; ++c) controles += static_cast<char>(c);
  const std::vector<Json> casos = {
      nullptr, true, false, 0, -1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
      std::numeric_limits<uint64_t>::max(), 1.5, -0.0, 1e300, 0.1, std::nan(""), 1e-7,
      "", "abc", "a\"b\\c/d", controles, "\x7f", "é ação", "\xf0\x9f\x98\x80 fim",
      // What does not decode: cut, overlong, a surrogate, beyond U+10FFFF, a stray byte, mixed with escapes.
      "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "a\xff" "b", "\n\xe2\x82\"\xe2\x82\xac",
      Json::array(), Json::object(), Json::array({1, "x", nullptr, Json::array({Json::object()})}),
      Json{{"b", 1}, {"a", {{"z", Json::array({1.25, "\t"})}, {"\xc3\xa9", false}}}, {"k\"\n", "v"}, {"\xff", 1}},
      Json::binary({1, 2, 3}, 7),
  };
  for (const auto& v : casos) EXPECT_EQ(escrever_json(v), de_nlohmann(v)) << de_nlohmann(v);
  // A long text, with what ends a plain run at every place.
  for (const char* e : {"\"", "\\", "\x01", "\xc3\xa9", "\xc3"}) {
    for (size_t i = 0; i < 20; ++i) {
      const Json v = std::string(i, 'x') + e + std::string(19 - i, 'y');
      EXPECT_EQ(escrever_json(v), de_nlohmann(v)) << i;
    }
  }
}

}  // namespace
}  // namespace quorla

namespace quorla {
namespace {

// The direct reader gives nlohmann's value, or leaves the text to it: the same answer either way.
TEST(LeituraJson, IgualAoParserDoNlohmann) {
  auto fundo = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  const std::vector<std::string> casos = {
      "{}", "[]", " \t\n\r{\"a\" : [ 1 , -2 , 3.5 , -0 , 0 , true , false , null ] } \n", "\"\"", "0", "-0", "-0.0",
      "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
      "1e3", "1E-3", "2.5e+300", "1e400", "1e-400", "4.9e-324", "0.1", "123456789012345678901234567890",
      R"({"b":1,"a":2,"b":3})", R"({"a":{"x":1},"a":[2]})",
      R"("\"\\\/\b\f\n\r\t\u0000\u001f\u00e9\u20ac\ud83d\ude00")", "\"\xc3\xa9\xf0\x9f\x98\x80\x7f\"",
      "\"longo o bastante para ler de oito em oito bytes, com \\n e \xc3\xa9 no meio\"",
      // Refused, by one reader or both.
      "", " ", "{", "[1,]", "{\"a\":1,}", "01", "-", "1.", ".5", "+1", "1e", "tru", "nul", "[1 2]", "{\"a\" 1}",
      "{1:2}", "\"\\x\"", "\"\\u12\"", "\"\\ud83d\"", "\"\\ude00\"", "\"\\ud83d\\u0041\"", "\"\x01\"", "\"\xc3\"",
      "\"\xc0\xaf\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\xef\xbb\xbf{\"a\":1}", "{} x", "\"sem fim",
      std::string("[1]\0", 4), fundo(512), fundo(513),
  };
  for (const auto& t : casos) {
    auto direto = ler_json(t);
    ChavesRepetidas repetidas;  // asking for the repeated keys takes nlohmann's path
    auto de_nlohmann = ler_json(t, &repetidas);
    ASSERT_EQ(direto.ok(), de_nlohmann.ok()) << t;
    if (direto.ok()) {
      EXPECT_EQ(*direto, *de_nlohmann) << t;
      EXPECT_EQ(escrever_json(*direto), escrever_json(*de_nlohmann)) << t;
      EXPECT_EQ(direto->type(), de_nlohmann->type()) << t;
    } else {
      EXPECT_EQ(direto.erro(), de_nlohmann.erro()) << t;
    }
  }
}

// Texts of the conformance kind that a lenient reader takes: whatever follows the value, a NUL included, makes the
// whole text invalid, from memory and from a stream alike.
TEST(LeituraJson, RecusaBytesDepoisDoValor) {
  using namespace std::string_literals;
  const std::vector<std::string> casos = {
      "{\"a\":1}\0{\"b\":2}"s, "123\0"s, "[1]\0"s, "\0"s, "\"a\0b\""s, "{\"a\":\"\0\"}"s, "[1]]"s, "{}{}"s, "1 2"s,
      "[1]\x00\x00"s, "null\0 "s,
  };
  for (const auto& t : casos) {
    EXPECT_FALSE(ler_json(t).ok()) << t;
    std::istringstream fluxo(t);
    EXPECT_FALSE(ler_json(fluxo).ok()) << t;
  }
  std::istringstream inteiro("{\"a\":[1,2]}\n");
  auto v = ler_json(inteiro);
  ASSERT_TRUE(v.ok()) << v.erro();
  EXPECT_EQ((*v)["a"][1], 2);
}

// A refusal is a short text in valid UTF-8 whatever the bad token holds: a huge one, or one cut inside a
// character.
TEST(LeituraJson, TextoDeErroCurtoEEmUtf8) {
  const std::vector<std::string> casos = {
      "[" + std::string(10 << 20, 'x') + "]", "[" + std::string(1 << 20, '9') + "]", "[\"\xc3", "[1, \xff]", "\"\xe2\x82", "tru\xf0\x9f",
      "[\"" + std::string(1 << 20, 'a') + "\x01\"]", "{\"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
      "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3",
  };
  for (const auto& t : casos) {
    auto r = ler_json(t);
    ASSERT_FALSE(r.ok()) << t.substr(0, 40);
    EXPECT_LT(r.erro().size(), 400u) << r.erro().substr(0, 400);
    EXPECT_EQ(utf8::substituido(r.erro()), r.erro()) << r.erro();
  }
}

}  // namespace
}  // namespace quorla
