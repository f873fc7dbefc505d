// The local media commands through the dispatcher: midia_locais, midia_receber, midia_preparar,
// midia_adotar and midia_apagar.
#include <gtest/gtest.h>

#include "midia/pasta.h"
#include "midia/provisorios.h"
#include "apoio/conta_de_midia.h"

namespace quorla::testes {
namespace {

// Exercises the media commands that work on local files, from the dispatcher down to the folder
// and the registry of provisional ids. Files come in through midia_receber or midia_preparar under
// a provisional id that is registered; midia_adotar then moves them to a final id and midia_apagar
// removes them, and both drop the ids from the registry. Each test checks the answer text, then
// the files on disk, then the registry.
class ComandosLocais : public ::testing::Test, public ContaDeMidia {
 protected:
  // midia_receber takes its data as a raw body and its parameters as headers, so it goes through
  // chamar_bruto and not through JSON arguments.
  Resposta receber(const std::string& corpo, std::map<std::string, std::string> cab) {
    CorpoBruto c;
    c.bytes.assign(corpo.begin(), corpo.end());
    c.cabecalhos = std::move(cab);
    return chamar_bruto(ctx, "midia_receber", std::move(c));
  }
  // Reads the registry from disk under its lock, so each call shows what the last command actually
  // saved.
  midia::Provisorios registro() {
    std::lock_guard g(midia::trava_provisorios());
    return midia::ler_provisorios(pasta());
  }
  std::string p(const std::string& nome) const { return (pasta() / nome).string(); }
};

TEST_F(ComandosLocais, SemContaAberta) {
  fechar_conta();
  // The arguments are well formed, so the missing account is the only reason left for the failure.
  for (auto [nome, args] : std::initializer_list<std::pair<const char*, const char*>>{
           {"midia_locais", R"({"pedidos":[]})"},
           {"midia_preparar", R"({"origem":"/x","id":"ab","mime":"","limite":1})"},
           {"midia_adotar", R"({"de":"ab","para":"cd","mime":""})"},
           {"midia_apagar", R"({"ids":[]})"}}) {
    auto r = chamar(ctx, nome, args);
    EXPECT_FALSE(r.ok) << nome;
    EXPECT_EQ(r.texto, "Nenhuma conta aberta") << nome;
  }
  EXPECT_EQ(receber("x", {{"x-id", "ab"}}).texto, "Nenhuma conta aberta");
}

TEST_F(ComandosLocais, LocaisDizOQueExiste) {
  auto r = chamar(ctx, "midia_locais", R"({"pedidos":[]})");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, "{}");

  gravar(pasta() / "ab.png", "png");
  gravar(pasta() / "cd.mini.jpg", "mini");
  // An entry may be an object or an array in the order id, url, thumbnail, mime; unknown fields
  // are ignored and an invalid id is left out. "ab" comes twice and the last one wins: as
  // image/jpeg it does not match ab.png, so its file is null.
  r = chamar(ctx, "midia_locais", R"({"pedidos":[
      {"id":"ab","url":null,"mimeType":"image/png"},
      ["cd",null,null,"application/pdf"],
      {"id":"a/b","mimeType":"image/png"},
      {"id":"ef","mimeType":"image/png","outra":1},
      {"id":"ab","mimeType":"image/jpeg"}]})");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.json(), Json::parse(R"({"ab":{"arquivo":null,"miniatura":null},
                                      "cd":{"arquivo":null,"miniatura":")" + p("cd.mini.jpg") + R"("},
                                      "ef":{"arquivo":null,"miniatura":null}})"));
  // The mime type is matched without regard to case, so IMAGE/PNG finds ab.png.
  r = chamar(ctx, "midia_locais", R"({"pedidos":[{"id":"ab","mimeType":"IMAGE/PNG"}]})");
  EXPECT_EQ(r.texto, R"({"ab":{"arquivo":")" + p("ab.png") + R"(","miniatura":null}})");
  // Asking what exists registers nothing.
  EXPECT_FALSE(fs::exists(pasta() / "provisorios.json"));
}

TEST_F(ComandosLocais, PedidoRecusadoInteiro) {
  // A repeated key, a null mime, a missing mime, an array one element short and a numeric id.
  // Unlike an invalid id, which is only skipped, a malformed entry fails the whole command.
  for (const char* args : {R"({"pedidos":[{"id":"ab","id":"cd","mimeType":""}]})",
                           R"({"pedidos":[{"id":"ab","mimeType":null}]})",
                           R"({"pedidos":[{"id":"ab"}]})",
                           R"({"pedidos":[["ab",null,"image/png"]]})",
                           R"({"pedidos":[{"id":1,"mimeType":""}]})"}) {
    auto r = chamar(ctx, "midia_locais", args);
    EXPECT_FALSE(r.ok) << args;
    EXPECT_NE(r.texto.find("struct Pedido"), std::string::npos) << r.texto;
  }
}

TEST_F(ComandosLocais, ReceberGuardaERegistra) {
  // Called with JSON arguments there is no raw body, which is a different case from the empty raw
  // body accepted further down.
  EXPECT_EQ(chamar(ctx, "midia_receber", "{}").texto, "Arquivo vazio");

  fechar_conta();  // "x-id" is checked before the account
  EXPECT_EQ(receber("x", {}).texto, "Arquivo inválido");
  EXPECT_EQ(receber("x", {{"x-id", "a\nb"}}).texto, "Arquivo inválido");
  abrir_conta("u1");

  EXPECT_EQ(receber("x", {{"x-id", ""}}).texto, "Arquivo inválido");
  EXPECT_TRUE(fs::is_directory(pasta()));  // the empty id fails only after the folder step
  EXPECT_EQ(receber("x", {{"x-id", "../ab"}}).texto, "Arquivo inválido");

  auto r = receber("imagem", {{"x-id", "ab"}, {"x-mime", "image/PNG"}, {"x-miniatura", "0"}});
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, "6");
  EXPECT_EQ(conteudo(pasta() / "ab.png"), "imagem");
  // With x-miniatura "1" the name is always .mini.jpg, whatever the mime type, and ab.png is left
  // alone.
  r = receber("mini", {{"x-id", "ab"}, {"x-mime", "image/png"}, {"x-miniatura", "1"}});
  EXPECT_EQ(conteudo(pasta() / "ab.mini.jpg"), "mini");
  // A mime type with characters outside ASCII falls back to .bin, and an empty body is stored as
  // an empty file.
  r = receber("", {{"x-id", "cd"}, {"x-mime", "image/p\xc3\xa9"}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.texto, "0");
  EXPECT_TRUE(fs::exists(pasta() / "cd.bin"));
  EXPECT_EQ(fs::file_size(pasta() / "cd.bin"), 0u);
  auto reg = registro();
  EXPECT_EQ(reg.size(), 2u);
  EXPECT_TRUE(reg.count("ab") && reg.count("cd"));

  // A folder sitting at the target's name makes the write fail whatever the permissions of the
  // user running the test.
  fs::create_directory(pasta() / "ef.png");  // the write fails
  r = receber("x", {{"x-id", "ef"}, {"x-mime", "image/png"}});
  // Only the start of the message is compared, since the rest depends on the system's error text.
  EXPECT_EQ(r.texto.rfind("Não deu para gravar o arquivo: ", 0), 0u) << r.texto;
  EXPECT_EQ(registro().count("ef"), 1u);  // registered before the write
}

TEST_F(ComandosLocais, PrepararCopiaComLimite) {
  PastaTemporaria origem;
  gravar(origem.caminho() / "foto.jpg", "12345");
  auto args = [&](const std::string& id, uint64_t limite, std::string o = "") {
    if (o.empty()) o = (origem.caminho() / "foto.jpg").string();
    return Json({{"origem", o}, {"id", id}, {"mime", "image/jpeg"}, {"limite", limite}}).dump();
  };
  // The file has 5 bytes, so a limit of 4 refuses it and the limit of 5 below accepts it: the
  // limit is inclusive. The id stays registered after the refusal although no file was made.
  auto r = chamar(ctx, "midia_preparar", args("ab", 4));
  EXPECT_EQ(r.texto, "GRANDE");
  EXPECT_EQ(registro().count("ab"), 1u);
  EXPECT_FALSE(fs::exists(pasta() / "ab.jpg"));

  r = chamar(ctx, "midia_preparar", args("ab", 5));
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, "5");
  EXPECT_EQ(conteudo(pasta() / "ab.jpg"), "12345");

  EXPECT_EQ(chamar(ctx, "midia_preparar", args("a.b", 5)).texto, "Arquivo inválido");
  EXPECT_EQ(chamar(ctx, "midia_preparar", args("cd", 5, (origem.caminho() / "falta").string())).texto,
            "Não deu para ler o arquivo escolhido.");
  // The limit is huge here, so the refusal comes from the origin being a folder and not from its
  // size.
  EXPECT_EQ(chamar(ctx, "midia_preparar", args("cd", 1u << 30, origem.caminho().string())).texto,
            "Não deu para ler o arquivo escolhido.");
  // Cut at the NUL, this path would name the real foto.jpg; it has to be refused as a whole.
  EXPECT_EQ(chamar(ctx, "midia_preparar", args("cd", 5, (origem.caminho() / "foto.jpg").string() + '\0' + "x")).texto,
            "Não deu para ler o arquivo escolhido.");
  EXPECT_FALSE(chamar(ctx, "midia_preparar", R"({"origem":"/x","id":"ab","mime":"","limite":-1})").ok);
}

TEST_F(ComandosLocais, PrepararSoLeOQueOUsuarioEscolheu) {
  // With this switch on, midia_preparar accepts only origins recorded through escolher, compared
  // as given: a ".." route to the chosen file does not count.
  app.exigir_escolha = true;
  PastaTemporaria origem;
  gravar(origem.caminho() / "foto.jpg", "12345");
  const fs::path escolhida = origem.caminho() / "foto.jpg";
  app.escolher(escolhida);
  auto preparar = [&](const std::string& id, const fs::path& o) {
    return chamar(ctx, "midia_preparar", Json({{"origem", o.string()}, {"id", id}, {"mime", "image/jpeg"}, {"limite", 1u << 20}}).dump());
  };
  // Files the page names but the user never chose: the store, another file beside the chosen one, the same one
  // reached through "..".
  gravar(origem.caminho() / "outra.jpg", "segredo");
  for (const fs::path& p : {app.dados() / "quorla.db", origem.caminho() / "outra.jpg",
                            origem.caminho() / ".." / origem.caminho().filename() / "foto.jpg", fs::path("/etc/hostname")}) {
    // The message is the same as for a missing file, so the answer does not tell the two apart.
    EXPECT_EQ(preparar("ab", p).texto, "Não deu para ler o arquivo escolhido.") << p;
    EXPECT_FALSE(fs::exists(pasta() / "ab.jpg")) << p;
  }
  auto r = preparar("cd", escolhida);
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(conteudo(pasta() / "cd.jpg"), "12345");
}

TEST_F(ComandosLocais, AdotarMoveEEsquece) {
  gravar(pasta() / "aa.png", "principal");
  gravar(pasta() / "aa.mini.jpg", "mini");
  gravar(pasta() / "aa.parcial", "resto");
  midia::registrar_provisorio(pasta(), "aa");
  // A second entry that the first adoption must leave in place.
  midia::registrar_provisorio(pasta(), "bb");

  auto r = chamar(ctx, "midia_adotar", R"({"de":"aa","para":"F1","mime":"image/png"})");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, "null");
  EXPECT_EQ(conteudo(pasta() / "F1.png"), "principal");
  EXPECT_EQ(conteudo(pasta() / "F1.mini.jpg"), "mini");
  EXPECT_FALSE(fs::exists(pasta() / "aa.parcial"));
  // The time of bb is taken from the registry itself, so this checks which ids remain and not when
  // they were registered.
  EXPECT_EQ(registro(), (midia::Provisorios{{"bb", registro()["bb"]}}));

  // The final id already has its main file: it is kept and the provisional one goes.
  gravar(pasta() / "cc.png", "novo");
  // cc was never registered: adoption works from the files and does not need a registry entry.
  EXPECT_TRUE(chamar(ctx, "midia_adotar", R"({"de":"cc","para":"F1","mime":"image/png"})").ok);
  EXPECT_EQ(conteudo(pasta() / "F1.png"), "principal");
  EXPECT_FALSE(fs::exists(pasta() / "cc.png"));

  // Without files: nothing moves and the id is forgotten.
  EXPECT_TRUE(chamar(ctx, "midia_adotar", R"({"de":"bb","para":"F2","mime":"image/png"})").ok);
  EXPECT_TRUE(registro().empty());

  // Adopting an id as itself keeps its files.
  gravar(pasta() / "dd.png", "fica");
  midia::registrar_provisorio(pasta(), "dd");
  // Dropping the provisional file because the final one exists, as happened with cc, would here
  // delete the only copy.
  EXPECT_TRUE(chamar(ctx, "midia_adotar", R"({"de":"dd","para":"dd","mime":"image/png"})").ok);
  EXPECT_EQ(conteudo(pasta() / "dd.png"), "fica");

  // Either id being invalid refuses the command before files or registry change, as the checks
  // after the loop show.
  for (const char* args : {R"({"de":"dd","para":"../x","mime":""})", R"({"de":"d/d","para":"ee","mime":""})",
                           R"({"de":"","para":"ee","mime":""})"}) {
    EXPECT_EQ(chamar(ctx, "midia_adotar", args).texto, "Arquivo inválido") << args;
  }
  EXPECT_EQ(conteudo(pasta() / "dd.png"), "fica");
  EXPECT_EQ(registro().count("dd"), 1u);
}

TEST_F(ComandosLocais, ApagarParaNoPrimeiroIdInvalido) {
  for (const char* n : {"a1.png", "a1.mini.jpg", "a3.png"}) gravar(pasta() / n, "x");
  for (const char* id : {"a1", "a3"}) midia::registrar_provisorio(pasta(), id);

  // Ids are handled in order: a1 loses its files, the bad id stops the command, and a3 is never
  // reached. The registry keeps both entries, since it is only updated when the whole list
  // succeeds. From the second round on a1 has no files left, which is not an error.
  for (const char* ruim : {"a/b", "..", "g1", "abcdefabcdefabcdefabcdefabcdefabcdefabcdefabcdefabcdefabcdefabcde"}) {
    auto r = chamar(ctx, "midia_apagar", Json({{"ids", {"a1", ruim, "a3"}}}).dump());
    EXPECT_EQ(r.texto, "Arquivo fora da pasta de mídia") << ruim;
    EXPECT_FALSE(fs::exists(pasta() / "a1.png"));
    EXPECT_FALSE(fs::exists(pasta() / "a1.mini.jpg"));
    EXPECT_TRUE(fs::exists(pasta() / "a3.png"));
    EXPECT_EQ(registro().size(), 2u);
  }
  // b9 has neither files nor an entry and still does not fail the call.
  auto r = chamar(ctx, "midia_apagar", R"({"ids":["a1","a3","b9"]})");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_FALSE(fs::exists(pasta() / "a3.png"));
  EXPECT_TRUE(registro().empty());
}

}  // namespace
}  // namespace quorla::testes
