// The JSON writer: byte for byte what nlohmann's compact dump writes, replacing what does not decode.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/json.h"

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
