// The preferences file: the lenient reading table, the exact written text, and the four commands.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "apoio/app_de_teste.h"
#include "apoio/teste_com_app.h"
#include "apoio/despacho.h"
#include "programa/preferencias.h"

namespace quorla {
namespace {

using testes::chamar;

class PreferenciasTeste : public testes::TesteComApp {
 protected:
  std::filesystem::path arquivo() { return nos_dados("preferencias.json"); }
  void escrever(const std::string& texto) { escrever_nos_dados("preferencias.json", texto); }
  std::string lido() { return ler_dos_dados("preferencias.json"); }
};

// Doubles as the fallback: whatever can't be read as valid preferences yields this value whole.
// The fields are in the order abrirEscondido, fecharEsconde, iconeBandeja.
constexpr Preferencias todas{true, true, true};

TEST_F(PreferenciasTeste, SemArquivoTudoVerdadeiro) {
  EXPECT_EQ(ler_preferencias(app), todas);
  auto r = chamar(ctx, "preferencias", "{}");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, R"({"abrirEscondido":true,"fecharEsconde":true,"iconeBandeja":true})");
}

TEST_F(PreferenciasTeste, LeituraTolerante) {
  // Arrays fill the fields by position and missing ones stay true, so "[false]" turns off only the
  // first. One bad element or a fourth one discards everything: "[false,null]" loses its valid
  // false too. In objects a repeated known key or a value that isn't a boolean does the same,
  // while unknown keys are ignored even when repeated. Only JSON's four whitespace characters may
  // surround the text; a form feed, a byte order mark, trailing text or invalid UTF-8 brings back
  // all true.
  struct Caso {
    const char* texto;
    Preferencias esperado;
  } casos[] = {
      {"[false]", {false, true, true}},
      {"[false,false,false,false]", todas},
      {"[]", todas},
      {"[true,false]", {true, false, true}},
      {"[false,null]", todas},
      {R"({"fecharEsconde":false,"fecharEsconde":false})", todas},
      {R"({"iconeBandeja":null})", todas},
      {R"({"iconeBandeja":0})", todas},
      {R"({"iconeBandeja":"false"})", todas},
      {R"({"outra":{"a":1,"a":2},"outra":[1],"fecharEsconde":false})", {true, false, true}},
      {R"({"abrirEscondido":false,"fecharEsconde":false,"iconeBandeja":false})", {false, false, false}},
      {R"({"fecharEsconde":false,})", todas},
      {R"({"fecharEsconde":false} x)", todas},
      {R"({"fecharEsconde":false}{})", todas},
      {" \t\r\n{\"fecharEsconde\":false}\r\n\t ", {true, false, true}},
      {"\f{\"fecharEsconde\":false}", todas},
      {"\xEF\xBB\xBF{\"fecharEsconde\":false}", todas},
      {"{\"fecharEsconde\":false,\"x\":\"\xFF\"}", todas},
      {"false", todas},
      {"null", todas},
      {"\"x\"", todas},
      {"", todas},
      {"{}", todas},
  };
  for (const auto& c : casos) {
    escrever(c.texto);
    EXPECT_EQ(ler_preferencias(app), c.esperado) << c.texto;
  }
}

TEST_F(PreferenciasTeste, ArquivoIlegivelTudoVerdadeiro) {
  // The path exists but can't be read as text, and this must give the defaults just as a missing
  // file does.
  std::filesystem::create_directories(arquivo());  // a folder in its place
  EXPECT_EQ(ler_preferencias(app), todas);
}

TEST_F(PreferenciasTeste, GravarEscreveOTextoExatoELeDeVolta) {
  // Fields absent from the argument are written as true, not carried over from the file. The third
  // case shows it: the second has just saved two false values, yet both return to true.
  struct Caso {
    const char* prefs;
    const char* texto;
  } casos[] = {
      {"{}", "{\n  \"abrirEscondido\": true,\n  \"fecharEsconde\": true,\n  \"iconeBandeja\": true\n}"},
      {"[false,false]", "{\n  \"abrirEscondido\": false,\n  \"fecharEsconde\": false,\n  \"iconeBandeja\": true\n}"},
      {R"({"iconeBandeja":false,"outra":1})",
       "{\n  \"abrirEscondido\": true,\n  \"fecharEsconde\": true,\n  \"iconeBandeja\": false\n}"},
  };
  for (const auto& c : casos) {
    // The case text is spliced in as raw JSON, so prefs arrives as an object or array and not as a
    // string.
    auto r = chamar(ctx, "gravar_preferencias", std::string(R"({"prefs":)") + c.prefs + "}");
    ASSERT_TRUE(r.ok) << r.texto;
    EXPECT_EQ(r.texto, "null");
    EXPECT_EQ(lido(), c.texto) << c.prefs;
    // Saving goes through this temporary name, and success must leave none behind.
    EXPECT_FALSE(std::filesystem::exists(app.dados() / "preferencias.json.tmp"));
    EXPECT_EQ(preferencias_do_arquivo(lido()), preferencias_do_arquivo(c.texto));
  }
  // The file still holds the last case of the loop, hence the single false.
  auto r = chamar(ctx, "preferencias", "{}");
  EXPECT_EQ(r.texto, R"({"abrirEscondido":true,"fecharEsconde":true,"iconeBandeja":false})");
}

TEST_F(PreferenciasTeste, GravarMostraOuEscondeABandejaSoDepoisDeGravar) {
  ASSERT_TRUE(chamar(ctx, "gravar_preferencias", R"({"prefs":{"iconeBandeja":false}})").ok);
  ASSERT_TRUE(chamar(ctx, "gravar_preferencias", R"({"prefs":[true,true,true]})").ok);
  // Comparing the whole list checks the order and also that each save touches the tray exactly
  // once.
  EXPECT_EQ(app.chamadas(), (std::vector<std::string>{"bandeja invisivel", "bandeja visivel"}));
}

TEST_F(PreferenciasTeste, ArgumentoInvalidoNadaGrava) {
  // Contents that the file reader would quietly turn into all true are errors when they come as an
  // argument. An empty prefs object is accepted, but leaving out prefs is not.
  for (const char* args : {R"({"prefs":[true,true,true,true]})", R"({"prefs":{"fecharEsconde":null}})",
                           R"({"prefs":{"fecharEsconde":false,"fecharEsconde":true}})", R"({"prefs":"x"})",
                           R"({})"}) {
    auto r = chamar(ctx, "gravar_preferencias", args);
    EXPECT_FALSE(r.ok) << args;
  }
  // The test starts without a file, so finding one here would mean a refused call had written.
  EXPECT_FALSE(std::filesystem::exists(arquivo()));
  EXPECT_TRUE(app.chamadas().empty());
}

TEST_F(PreferenciasTeste, FalhaDeGravacaoDeixaOArquivoEABandeja) {
  if (geteuid() == 0) {
    // Root ignores permissions: block the rename with a folder in the file's place instead.
    std::filesystem::create_directories(arquivo() / "x");
    auto r = chamar(ctx, "gravar_preferencias", R"({"prefs":{"iconeBandeja":false}})");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.texto.empty());
    // The temporary file was written in full before the rename failed, and it stays in the folder.
    EXPECT_TRUE(std::filesystem::exists(app.dados() / "preferencias.json.tmp"));
  } else {
    escrever("[false]");
    // Without write permission on the folder no temporary file can be created in it, while the
    // existing file stays readable.
    chmod(app.dados().c_str(), 0500);
    auto r = chamar(ctx, "gravar_preferencias", R"({"prefs":{"iconeBandeja":false}})");
    // Permission is restored before the checks, so the folder can be cleaned up whatever they
    // find.
    chmod(app.dados().c_str(), 0700);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.texto, "Permission denied");
    EXPECT_EQ(lido(), "[false]");
  }
  // Holds for both branches: the tray must not be hidden when the setting behind it wasn't saved.
  EXPECT_TRUE(app.chamadas().empty());
}

TEST_F(PreferenciasTeste, AbrirComOSistemaLigaEDesliga) {
  EXPECT_EQ(chamar(ctx, "abre_com_o_sistema", "{}").texto, "false");
  EXPECT_EQ(chamar(ctx, "definir_abrir_com_o_sistema", R"({"ligar":true})").texto, "null");
  EXPECT_EQ(chamar(ctx, "abre_com_o_sistema", "{}").texto, "true");
  EXPECT_EQ(chamar(ctx, "definir_abrir_com_o_sistema", R"({"ligar":false})").texto, "null");
  // Turning it off twice is deliberate: the second call finds nothing to undo and must still
  // succeed.
  EXPECT_EQ(chamar(ctx, "definir_abrir_com_o_sistema", R"({"ligar":false})").texto, "null");
  EXPECT_EQ(chamar(ctx, "abre_com_o_sistema", "{}").texto, "false");
  // The number 1 is not taken as true; the argument must be a JSON boolean.
  EXPECT_FALSE(chamar(ctx, "definir_abrir_com_o_sistema", R"({"ligar":1})").ok);
}

}  // namespace
}  // namespace quorla
