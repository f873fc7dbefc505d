// nome_seguro: one safe file name from any text.
#include <gtest/gtest.h>

#include "base/nome_seguro.h"
#include "base/utf8.h"

namespace quorla {
namespace {

TEST(NomeSeguro, Casos) {
  struct {
    std::string entrada, saida;
  } casos[] = {
      {"a/b:c", "a_b_c"},
      {"  ..relatório final..  ", "relatório final"},
      {"\tfoto.jpg", "_foto.jpg"},
      {"foto.jpg\n", "foto.jpg_"},
      {"...", "arquivo"},
      {"   ", "arquivo"},
      {"", "arquivo"},
      {"..", "arquivo"},
      {"/", "_"},
      {"//..//", "__..__"},
      {"con:", "con_"},
      {"a\\b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
      {". a .", " a "},                      // spaces uncovered by the dot step stay
      {"\xC2\xA0x\xE3\x80\x80", "x"},        // Unicode white space (no-break, ideographic)
      {std::string("a\0b", 3), "a_b"},
      {"a\x7f" "b\xC2\x85" "c\xC2\x9F", "a_b_c_"},
      {"foto\xE2\x80\xAEgpj.exe", "fotogpj.exe"},                      // right-to-left override dropped
      {"\xE2\x80\xAA" "a\xE2\x81\xA6" "b\xE2\x81\xA9.pdf\xE2\x80\xAC", "ab.pdf"},  // embeddings and isolates
      {"\xE2\x80\xAE.desktop", "desktop"},
  };
  for (const auto& c : casos) EXPECT_EQ(nome_seguro(c.entrada), c.saida) << c.entrada;
}

TEST(NomeSeguro, CortaEm120CaracteresE255Bytes) {
  EXPECT_EQ(nome_seguro(std::string(200, 'a')), std::string(120, 'a'));

  std::string cjk;
  for (int i = 0; i < 200; ++i) cjk += "\xE5\xAD\x97";  // U+5B57, three bytes
  const std::string r = nome_seguro(cjk);
  EXPECT_EQ(r.size(), 255u);  // 85 whole characters
  EXPECT_EQ(utf8::decodificar(r).size(), 85u);
  EXPECT_EQ(utf8::substituido(r), r);

  std::string emoji = "a";
  for (int i = 0; i < 100; ++i) emoji += "\xF0\x9F\x98\x80";  // four bytes each: cut on a boundary
  const std::string e = nome_seguro(emoji);
  EXPECT_EQ(e.size(), 253u);
  EXPECT_EQ(utf8::substituido(e), e);
}

TEST(Utf8, SubstituiSequenciasMalFormadas) {
  EXPECT_EQ(utf8::substituido("a\xff" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(utf8::substituido("\xE5\xAD"), "\xEF\xBF\xBD");          // truncated: one replacement
  EXPECT_EQ(utf8::substituido("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
  EXPECT_EQ(utf8::substituido("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_EQ(utf8::substituido("ção \xF0\x9F\x98\x80"), "ção \xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace quorla
