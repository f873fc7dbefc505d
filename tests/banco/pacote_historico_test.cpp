// The history package without the store: key text, layout, decryption, gzip, document checks.
#include "banco/pacote_historico.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "apoio/pacote_de_teste.h"
#include "banco/historico_textos.h"
#include "banco/texto_unicode.h"

namespace quorla::banco::historico {
namespace {

namespace t = textos_historico;
using testes::chave_aleatoria;
using testes::ChaveDeTeste;
using testes::chave_em_texto;

// Carries the three members ler_documento checks (app, v and messages). The extra userId lets
// later tests confirm that the parsed object comes back whole.
const std::string doc_valido = R"({"app":"quorla","v":1,"userId":"u1","messages":[]})";

// A key is accepted only as the exact 43-character text of 32 bytes, apart from white space around
// it. White space inside, padding, the standard alphabet and other lengths are all refused.
TEST(ChaveDoHistorico, SoBase64UrlSemPreenchimentoDe32Bytes) {
  // 0xfb 0xff bytes make "+" and "/" in the standard alphabet ("-" and "_" in the URL-safe one).
  ChaveDeTeste k;
  // Three 0xfb bytes encode as "-_v7", so both URL-safe characters occur throughout the text. The
  // last two bytes, 0xfb 0xff, end it with "-_8".
  k.fill(0xfb);
  k[31] = 0xff;
  std::string boa = chave_em_texto(k);
  ASSERT_EQ(boa.size(), 43u);
  // Without one of these characters, padrao below would equal boa and its refusal would prove
  // nothing.
  ASSERT_NE(boa.find_first_of("-_"), std::string::npos);
  std::string padrao = boa;
  for (char& c : padrao) c = c == '-' ? '+' : c == '_' ? '/' : c;

  std::array<unsigned char, 33> k33{};
  char b33[64];
  // The same zeroed array serves both lengths. 31 bytes give 42 characters and 33 give 44, one on
  // each side of the valid 43.
  sodium_bin2base64(b33, sizeof b33, k33.data(), 31, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  std::string de31 = b33;
  sodium_bin2base64(b33, sizeof b33, k33.data(), 33, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  std::string de33 = b33;
  std::string zeros = chave_em_texto(ChaveDeTeste{});  // "AAA...A"
  // 43 characters hold 258 bits and the key takes 256. "A" is 000000 and "B" is 000001, so only a
  // spare bit differs from the valid zeros text, and a lenient decoder would read the same key
  // from both.
  std::string bits_sobrando = zeros.substr(0, 42) + "B";  // the last character's two spare bits set

  struct Caso {
    std::string texto;
    bool valida;
  } casos[] = {
      {boa, true},
      {" \t\n" + boa + "\r\n ", true},
      {"\u00a0" + boa + "\u3000", true},  // Unicode white space is trimmed too
      {zeros, true},
      {padrao, false},
      {boa + "=", false},
      {de31, false},
      {de33, false},
      {bits_sobrando, false},
      {boa.substr(0, 20) + " " + boa.substr(20), false},
      {"", false},
  };
  for (const auto& c : casos) EXPECT_EQ(ler_chave(c.texto).has_value(), c.valida) << c.texto;
  auto lida = ler_chave(boa);
  ASSERT_TRUE(lida);
  // Being accepted is not enough: the decoded bytes must be the ones that were encoded.
  EXPECT_EQ(*lida, k);
}

// Two kinds of refusal are told apart. A package that is too short or has another four-byte mark
// is arquivo_invalido, while one with the right shape that fails authentication is chave_errada.
// Authentication cannot tell a wrong key from altered bytes, so both give the same text.
TEST(PacoteDoHistorico, LayoutEAutenticacao) {
  auto k = chave_aleatoria();
  Chave chave;
  std::copy(k.begin(), k.end(), chave.begin());
  std::string bom = testes::selar("conteudo", k);
  // Sealing adds a fixed 44 bytes to the plaintext, here the 8 of "conteudo". That makes 44 the
  // shortest package that can be opened, and 43 is refused below.
  ASSERT_EQ(bom.size(), 44u + 8);

  auto aberto = abrir_pacote(bom, chave);
  ASSERT_TRUE(aberto.ok()) << aberto.erro();
  EXPECT_EQ(aberto.valor(), "conteudo");

  auto vazio = abrir_pacote(testes::selar("", k), chave);  // 44 bytes: empty ciphertext
  ASSERT_TRUE(vazio.ok());
  EXPECT_EQ(vazio.valor(), "");

  // Flips one bit in a copy, so bom stays intact for the other cases.
  auto alterado = [&](size_t i) {
    std::string p = bom;
    p[i] = char(p[i] ^ 0x01);
    return p;
  };
  struct Caso {
    std::string pacote;
    const char* texto;
  } casos[] = {
      {bom.substr(0, 43), t::arquivo_invalido},
      {testes::selar("", k).substr(0, 43), t::arquivo_invalido},
      {"", t::arquivo_invalido},
      {"QRH2" + bom.substr(4), t::arquivo_invalido},
      {"qrh1" + bom.substr(4), t::arquivo_invalido},
      {alterado(5), t::chave_errada},               // nonce
      {alterado(30), t::chave_errada},              // ciphertext
      {alterado(bom.size() - 1), t::chave_errada},  // tag
      {testes::selar("conteudo", chave_aleatoria()), t::chave_errada},
  };
  for (const auto& c : casos) {
    auto r = abrir_pacote(c.pacote, chave);
    ASSERT_FALSE(r.ok()) << c.pacote.size();
    EXPECT_EQ(r.erro(), c.texto);
  }
}

TEST(PacoteDoHistorico, Gzip) {
  std::string texto(100000, 'x');
  // A letter at every seventh position varies the run of x, so the comparison after inflating
  // would notice misplaced data.
  for (size_t i = 0; i < texto.size(); i += 7) texto[i] = char('a' + i % 26);
  std::string gz = testes::gzip(texto);

  // The bound is inclusive: a limit of exactly 100000 bytes passes, and the last case below shows
  // 99999 failing.
  auto ok = descomprimir(gz, texto.size());
  ASSERT_TRUE(ok.ok()) << ok.erro();
  EXPECT_EQ(ok.valor(), texto);

  std::string crc = gz;
  // A gzip stream ends with a four-byte CRC-32 followed by a four-byte length, so the sixth byte
  // from the end is the third byte of the CRC. The deflated data itself stays valid and only the
  // checksum can reveal the change.
  crc[crc.size() - 6] = char(crc[crc.size() - 6] ^ 0x10);  // inside the CRC-32 of the trailer
  std::string zlib_puro(64, '\0');
  // compress reads n as the room available and writes back the length used, which is why the
  // buffer is cut to n afterwards. The result has a zlib header instead of a gzip one and must be
  // refused.
  uLongf n = zlib_puro.size();
  compress(reinterpret_cast<Bytef*>(zlib_puro.data()), &n, reinterpret_cast<const Bytef*>("abc"), 3);
  zlib_puro.resize(n);

  struct Caso {
    std::string entrada;
    uint64_t maximo;
    std::string texto;
  } casos[] = {
      {"", 1000, t::corrompido},
      {"isto não é gzip", 1000, t::corrompido},
      {gz.substr(0, gz.size() / 2), 1 << 20, t::corrompido},
      {gz.substr(0, gz.size() - 1), 1 << 20, t::corrompido},
      {crc, 1 << 20, t::corrompido},
      {gz + "lixo", 1 << 20, t::corrompido},
      {gz + testes::gzip("outro"), 1 << 20, t::corrompido},
      {zlib_puro, 1000, t::corrompido},
      {gz, texto.size() - 1, preencher(t::documento_grande, "0")},
  };
  for (const auto& c : casos) {
    auto r = descomprimir(c.entrada, c.maximo);
    ASSERT_FALSE(r.ok()) << c.entrada.size();
    EXPECT_EQ(r.erro(), c.texto);
  }
  // A gzip stream of nothing is valid and gives an empty text, unlike the empty input above, which
  // has no gzip header at all.
  EXPECT_EQ(descomprimir(testes::gzip(""), 10).valor(), "");
}

// Text that does not parse is corrompido, and this covers trailing content, invalid UTF-8 and
// nesting that is too deep. Text that parses but has the wrong shape is formato_desconhecido. The
// version must be the integer 1, so 1.0 and "1" fail. For depth, the object and the messages array
// add two levels: 502 pass and 602 do not.
TEST(PacoteDoHistorico, Documento) {
  struct Caso {
    std::string texto;
    const char* erro;  // null: accepted
  } casos[] = {
      {doc_valido, nullptr},
      {R"({"v":1,"app":"quorla","messages":[{"id":1}],"outra":true})", nullptr},
      {"", t::corrompido},
      {"{", t::corrompido},
      {doc_valido + " {}", t::corrompido},
      {"{\"app\":\"quorla\",\"v\":1,\"messages\":[\"\xff\"]}", t::corrompido},
      {"[]", t::formato_desconhecido},
      {"1", t::formato_desconhecido},
      {R"({"v":1,"messages":[]})", t::formato_desconhecido},
      {R"({"app":"Quorla","v":1,"messages":[]})", t::formato_desconhecido},
      {R"({"app":"quorla","v":1.0,"messages":[]})", t::formato_desconhecido},
      {R"({"app":"quorla","v":"1","messages":[]})", t::formato_desconhecido},
      {R"({"app":"quorla","v":2,"messages":[]})", t::formato_desconhecido},
      {R"({"app":"quorla","v":1})", t::formato_desconhecido},
      {R"({"app":"quorla","v":1,"messages":{}})", t::formato_desconhecido},
      {R"({"app":"quorla","v":1,"messages":[)" + std::string(500, '[') + std::string(500, ']') + "]}", nullptr},
      {R"({"app":"quorla","v":1,"messages":[)" + std::string(600, '[') + std::string(600, ']') + "]}", t::corrompido},
  };
  for (const auto& c : casos) {
    auto r = ler_documento(c.texto);
    EXPECT_EQ(r.ok(), c.erro == nullptr) << c.texto;
    // The guard keeps erro() from being called on a success, and a null expected text from being
    // compared, when the check above has already failed.
    if (!r.ok() && c.erro) EXPECT_EQ(r.erro(), c.erro) << c.texto;
  }
}

// The document read while it inflates checks the stream as a measurement before the parse would: its size
// bound and its faults come before the parser's, a parse that succeeds does not skip the trailer's CRC, and
// the parser never reads past the bound.
TEST(PacoteDoHistorico, DocumentoLidoAoDescomprimir) {
  const std::string gz = testes::gzip(doc_valido);
  std::string crc = gz;
  crc[crc.size() - 6] = char(crc[crc.size() - 6] ^ 0x10);  // inside the CRC-32 of the trailer
  // NUL bytes are invalid JSON from the first byte on, yet with a limit of 100000 the size error
  // must win. With a limit of 1 MiB the same stream is corrompido.
  const std::string zeros = testes::gzip(std::string(300000, '\0'));
  // The parser fails at the second byte, long before the limit is reached, so the size error
  // appears only if inflating goes on after the parse has failed.
  const std::string invalido_e_grande = testes::gzip("{" + std::string(300000, 'x'));
  const std::string grande = preencher(t::documento_grande, "0");
  // An empty, non-null erro marks a refusal whose text is built at run time and held in
  // texto_do_erro.
  struct Caso {
    std::string gzip;
    uint64_t maximo;
    const char* erro;  // null: accepted
    std::string texto_do_erro = {};
  } casos[] = {
      {gz, doc_valido.size(), nullptr},
      {gz, doc_valido.size() - 1, "", grande},
      {gz + "lixo", 1 << 20, t::corrompido},
      {gz + testes::gzip("{}"), 1 << 20, t::corrompido},
      {crc, 1 << 20, t::corrompido},
      {gz.substr(0, gz.size() - 1), 1 << 20, t::corrompido},
      {"isto não é gzip", 1 << 20, t::corrompido},
      {zeros, 100000, "", grande},
      {zeros, 1 << 20, t::corrompido},
      {invalido_e_grande, 100000, "", grande},
      {testes::gzip("[1]"), 1 << 20, t::formato_desconhecido},
  };
  for (const auto& c : casos) {
    uint64_t tamanho = 0;
    auto r = ler_documento_comprimido(c.gzip, c.maximo, &tamanho);
    ASSERT_EQ(r.ok(), c.erro == nullptr) << c.gzip.size() << " " << (r.ok() ? "" : r.erro());
    if (c.erro == nullptr) {
      EXPECT_EQ(r.valor()["userId"], "u1");
      // On success the size reported is that of the inflated text, not of the gzip input.
      EXPECT_EQ(tamanho, doc_valido.size());
    } else {
      EXPECT_EQ(r.erro(), c.texto_do_erro.empty() ? std::string(c.erro) : c.texto_do_erro) << c.gzip.size();
    }
  }
}

// Each input passes one stage more than the one before it: key, package, decryption, gzip and
// document. The error text therefore shows which stage stopped it.
TEST(PacoteDoHistorico, OrdemDasVerificacoes) {
  auto k = chave_aleatoria();
  std::string chave = chave_em_texto(k);
  Limites l;
  // A bad key is reported before a bad package; an empty plaintext holds no document.
  EXPECT_EQ(abrir_historico("curto", chave + "=", l).erro(), t::chave_invalida);
  EXPECT_EQ(abrir_historico("curto", chave, l).erro(), t::arquivo_invalido);
  // The seal is valid, so decryption succeeds and gives an empty text, which then fails as gzip.
  EXPECT_EQ(abrir_historico(testes::selar("", k), chave, l).erro(), t::corrompido);
  EXPECT_EQ(abrir_historico(testes::selar("não é gzip", k), chave, l).erro(), t::corrompido);
  EXPECT_EQ(abrir_historico(testes::pacote("[1]", k), chave, l).erro(), t::formato_desconhecido);
  auto ok = abrir_historico(testes::pacote(doc_valido, k), chave, l);
  ASSERT_TRUE(ok.ok()) << ok.erro();
  EXPECT_EQ(ok.valor()["userId"], "u1");
}

// A failure to send and a bad status get a prefix in different forms, while a body failure shows
// its own text unchanged. For a download that is too large, the failure's text "x" is dropped and
// the message names the limit, 512 MiB with the default Limites.
TEST(PacoteDoHistorico, TextosDeDownload) {
  Limites l;
  using http::FalhaHttp;
  using http::TipoDeFalha;
  EXPECT_EQ(texto_da_falha_de_download(FalhaHttp{TipoDeFalha::envio, "Couldn't connect to server", 0}, l),
            "Não deu para baixar o histórico: Couldn't connect to server");
  EXPECT_EQ(texto_da_falha_de_download(FalhaHttp{TipoDeFalha::status, "404 Not Found", 404}, l),
            "Não deu para baixar o histórico (404 Not Found)");
  EXPECT_EQ(texto_da_falha_de_download(FalhaHttp{TipoDeFalha::corpo, "Operation too slow", 200}, l),
            "Operation too slow");
  EXPECT_EQ(texto_da_falha_de_download(FalhaHttp{TipoDeFalha::grande, "x", 200}, l),
            "O arquivo do histórico passa do limite de 512 MiB");
}

TEST(TextoUnicode, AparaEMinusculas) {
  EXPECT_EQ(aparar_unicode(" \t\u00a0\u2003Olá\u3000\n"), "Olá");
  EXPECT_EQ(aparar_unicode("\u200bx"), "\u200bx");  // zero-width space is not White_Space
  EXPECT_EQ(aparar_unicode("   "), "");
  EXPECT_EQ(minusculas_unicode("OLÁ Ç"), "olá ç");
  // Capital sigma has two lower-case forms. At the end of a word it becomes U+03C2 instead of
  // U+03C3, so lower-casing must look at the neighbouring letters and not map one character at a
  // time.
  EXPECT_EQ(minusculas_unicode("\u039f\u0394\u039f\u03a3"), "\u03bf\u03b4\u03bf\u03c2");  // final sigma
  EXPECT_EQ(minusculas_unicode("%_"), "%_");
}

}  // namespace
}  // namespace quorla::banco::historico
