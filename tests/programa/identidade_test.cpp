// The history key, the device identity file and the vault commands' answers.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "apoio/app_de_teste.h"
#include "apoio/teste_com_app.h"
#include "apoio/despacho.h"

namespace quorla {
namespace {

using testes::chamar;

class Identidade : public testes::TesteComApp {
 protected:
  std::filesystem::path arquivo() { return nos_dados("aparelho.txt"); }
  void escrever(const std::string& texto) { escrever_nos_dados("aparelho.txt", texto); }
  std::string lido() { return ler_dos_dados("aparelho.txt"); }
  // A failed call is reported with its text but doesn't stop the test, which goes on with a
  // default-built Json.
  Json aparelho() {
    auto r = chamar(ctx, "aparelho", "{}");
    EXPECT_TRUE(r.ok) << r.texto;
    return r.ok ? r.json() : Json();
  }
};

// The third group must start with 4 and the fourth with 8, 9, a or b, the version and variant
// marks of a random UUID. Upper-case digits don't match.
const std::regex uuid_v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

TEST_F(Identidade, ChaveDoHistorico) {
  auto a = chamar(ctx, "nova_chave_historico", "{}");
  auto b = chamar(ctx, "nova_chave_historico", "{}");
  ASSERT_TRUE(a.ok && b.ok);
  const std::string ka = a.json(), kb = b.json();
  EXPECT_NE(ka, kb);
  for (const auto& k : {ka, kb}) {
    // 43 is the length of 32 bytes in unpadded base64url: 256 bits at 6 per character, rounded up.
    // A trailing "=" would fail the pattern below.
    EXPECT_EQ(k.size(), 43u);
    EXPECT_TRUE(std::regex_match(k, std::regex("[A-Za-z0-9_-]{43}"))) << k;
  }
}

TEST_F(Identidade, SemArquivoCriaUmUuidEOMantem) {
  auto r = aparelho();
  const std::string id = r["deviceId"];
  EXPECT_TRUE(std::regex_match(id, uuid_v4)) << id;
  EXPECT_EQ(lido(), id);  // no line break
  // A second call must return the id already on disk instead of drawing another.
  EXPECT_EQ(aparelho()["deviceId"], id);
  EXPECT_EQ(chamar(ctx, "aparelho", "{}").texto,
            R"({"deviceId":")" + id + R"(","deviceName":"Quorla no Linux","sistema":"Linux"})");
}

TEST_F(Identidade, ArquivoExistente) {
  // Blanks are trimmed before the length check, so "  1234567 \n" counts as 7 and is replaced.
  // Length is in bytes with a minimum of 8, invalid UTF-8 is refused even when long enough, and
  // inner spaces stay.
  struct Caso {
    const char* conteudo;
    const char* id;  // nullptr: replaced by a fresh UUID
  } casos[] = {
      {"1234567", nullptr},
      {"  1234567 \n", nullptr},
      {"", nullptr},
      {"\xFF\xFE" "abcdefgh", nullptr},
      {"12345678", "12345678"},
      {"  meu-aparelho-antigo\r\n", "meu-aparelho-antigo"},
      {"\u3000\u00A0abcdefgh\u2029", "abcdefgh"},
      {"\u00E9\u00E9\u00E9\u00E9", "\u00E9\u00E9\u00E9\u00E9"},  // 8 bytes, 4 characters
      {"a b c d e", "a b c d e"},
  };
  for (const auto& c : casos) {
    escrever(c.conteudo);
    const std::string id = aparelho()["deviceId"];
    if (c.id) {
      EXPECT_EQ(id, c.id);
      // Trimming affects only the answer; an accepted file keeps its surrounding blanks.
      EXPECT_EQ(lido(), c.conteudo) << "must not be rewritten";
    } else {
      EXPECT_TRUE(std::regex_match(id, uuid_v4)) << c.conteudo << " -> " << id;
      EXPECT_EQ(lido(), id);
    }
  }
}

TEST_F(Identidade, FalhaAoGravarNaoRespondeId) {
  std::filesystem::create_directories(arquivo() / "x");  // a folder where the file should be
  auto r = chamar(ctx, "aparelho", "{}");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.texto, "Is a directory");
}

TEST_F(Identidade, CofreRespondeTextoOuNulo) {
  EXPECT_EQ(chamar(ctx, "cofre_ler", R"({"nome":"sessao"})").texto, "null");
  // Deleting an entry that was never stored still succeeds.
  EXPECT_EQ(chamar(ctx, "cofre_apagar", R"({"nome":"sessao"})").texto, "null");
  EXPECT_EQ(chamar(ctx, "cofre_gravar", R"({"nome":"sessao","valor":"{\"a\":1}"})").texto, "null");
  // The value is kept as text, so JSON inside it comes back as an escaped string, not as an
  // object.
  EXPECT_EQ(chamar(ctx, "cofre_ler", R"({"nome":"sessao"})").texto, R"("{\"a\":1}")");
}

}  // namespace
}  // namespace quorla
