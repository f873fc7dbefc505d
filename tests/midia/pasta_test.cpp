// The media folder layout: ids, the MIME table, file names and removal of an id's files.
#include <gtest/gtest.h>

#include "midia/pasta.h"
#include "apoio/conta_de_midia.h"

namespace quorla::midia {
namespace {

using testes::gravar;

TEST(IdDeMidia, RegraDeCaracteresETamanho) {
  const std::string max(64, 'a');
  for (const std::string& id : {std::string("ABCDEF-0123"), std::string("-"), std::string("0"), max})
    EXPECT_TRUE(id_de_midia_valido(id)) << id;
  for (const std::string& id : {std::string(""), std::string(65, 'a'), std::string("g1"), std::string("a.b"),
                                std::string("a/b"), std::string(".."), std::string("/"), std::string("ab cd"),
                                std::string("é"), std::string("a\0b", 3)})
    EXPECT_FALSE(id_de_midia_valido(id)) << id;
}

TEST(TabelaMime, ExtensoesEBin) {
  struct {
    const char* mime;
    const char* ext;
  } casos[] = {
      {"IMAGE/JPEG", "jpg"}, {"image/jpg", "jpg"}, {" image/jpeg", "bin"}, {"image/jpeg; q=1", "bin"},
      {"", "bin"}, {"audio/x-m4a", "m4a"}, {"video/webm", "webm"}, {"audio/webm", "webm"},
      {"audio/opus", "ogg"}, {"application/pdf", "pdf"}, {"video/quicktime", "mov"},
      {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
      {"application/octet-stream", "bin"}, {"İMAGE/PNG", "bin"},
  };
  for (const auto& c : casos) EXPECT_EQ(extensao_da_mime(c.mime), c.ext) << c.mime;
}

TEST(CaminhoDaMidia, PrincipalMiniaturaEParcial) {
  const fs::path pasta = "/m";
  EXPECT_EQ(*caminho_da_midia(pasta, "ab", "image/png", false), "/m/ab.png");
  EXPECT_EQ(*caminho_da_midia(pasta, "ab", "application/pdf", true), "/m/ab.mini.jpg");
  EXPECT_EQ(*caminho_da_midia(pasta, "ab", "x/y", false), "/m/ab.bin");
  EXPECT_FALSE(caminho_da_midia(pasta, "../x", "image/png", false));
  EXPECT_FALSE(caminho_da_midia(pasta, "", "image/png", true));
  EXPECT_EQ(caminho_parcial("/m/ab.png"), "/m/ab.parcial");
  EXPECT_EQ(caminho_parcial("/m/ab.mini.jpg"), "/m/ab.mini.parcial");
}

TEST(PastaDaMidia, ContaAbertaEInvalida) {
  testes::ContaDeMidia c;
  auto p = pasta_da_midia(c.app, c.estado);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(*p, c.pasta());
  EXPECT_FALSE(fs::exists(*p));  // never created here

  c.abrir_conta("a_b");
  EXPECT_EQ(pasta_da_midia(c.app, c.estado).erro(), "Conta inválida");
  c.fechar_conta();
  EXPECT_EQ(pasta_da_midia(c.app, c.estado).erro(), "Nenhuma conta aberta");
}

TEST(ApagarArquivosDoId, SoOsDoIdComPonto) {
  testes::PastaTemporaria t;
  const fs::path& p = t.caminho();
  for (const char* n : {"ab.jpg", "ab.mini.jpg", "ab.parcial", "ab.mini.parcial", "abc.jpg", "AB.jpg", "ab", "x.jpg"})
    gravar(p / n, "x");
  fs::create_directory(p / "ab.d");
  fs::create_symlink(p / "x.jpg", p / "ab.link");       // a link to a file: the link goes, the file stays
  fs::create_symlink(p / "nada", p / "ab.quebrado");    // a dangling link is not a regular file

  auto r = apagar_arquivos_do_id(p, "ab");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, 5u);
  for (const char* n : {"abc.jpg", "AB.jpg", "ab", "ab.d", "x.jpg"}) EXPECT_TRUE(fs::exists(p / n)) << n;
  for (const char* n : {"ab.jpg", "ab.mini.jpg", "ab.parcial", "ab.mini.parcial"}) EXPECT_FALSE(fs::exists(p / n)) << n;
  EXPECT_FALSE(fs::is_symlink(p / "ab.link"));
  EXPECT_TRUE(fs::is_symlink(p / "ab.quebrado"));

  EXPECT_EQ(*apagar_arquivos_do_id(p / "nao-existe", "ab"), 0u);
  EXPECT_EQ(apagar_arquivos_do_id(p, "a/b").erro(), "Arquivo fora da pasta de mídia");
}

TEST(CaminhoExistente, SegueLinksESubstituiUtf8Invalido) {
  testes::PastaTemporaria t;
  const fs::path& p = t.caminho();
  gravar(p / "a", "x");
  EXPECT_EQ(*caminho_existente(p / "a"), (p / "a").string());
  EXPECT_FALSE(caminho_existente(p / "b"));
  fs::create_symlink(p / "b", p / "link");
  EXPECT_FALSE(caminho_existente(p / "link"));
  gravar(p / "c\xff", "x");
  EXPECT_EQ(*caminho_existente(p / "c\xff"), (p / "c").string() + "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quorla::midia
