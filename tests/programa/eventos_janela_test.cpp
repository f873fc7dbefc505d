// The setup hook, close requests, tray and menu events, second launch, and the commands selo and sair_do_app.
#include <gtest/gtest.h>

#include <fstream>

#include "apoio/app_de_teste.h"
#include "apoio/despacho.h"
#include "programa/eventos_janela.h"
#include "programa/preferencias.h"

namespace quorla {
namespace {

using testes::chamar;
using Chamadas = std::vector<std::string>;

// Calls the window and tray handlers directly, and a few commands through the dispatcher, then
// compares the shell's recorded calls with an exact list, so order and extra calls count too.
// Preferences reach the handlers through `preferencias.json` in the app's data folder. Tests with
// a table build a new shell for each row, since recorded calls and files would otherwise carry
// over.
class EventosJanela : public ::testing::Test {
 protected:
  testes::AppDeTeste app;
  Estado estado;
  Contexto ctx{app, estado, Tarefas::compartilhadas()};

  // Makes the folder first because ofstream does not create it. Each call replaces the whole file,
  // and the temporary stream closes at the end of the statement, so the next read sees the full
  // text.
  void preferencias(const std::string& texto) {
    std::filesystem::create_directories(app.dados());
    std::ofstream(app.dados() / "preferencias.json") << texto;
  }
};

TEST_F(EventosJanela, PreparoSegundoArgumentoEPreferencias) {
  // The window stays hidden when the app was started with the system and `abrirEscondido` holds,
  // which it does by default, even with a missing or corrupt file. If no icon can be seen, because
  // of the preference or the desktop, hidden becomes minimised: the row with no file, true and no
  // tray expects "minimizar".
  struct Caso {
    const char* prefs;  // nullptr: no file
    bool com_o_sistema;
    Chamadas esperado;
    bool ha_bandeja = true;  // a watcher or an XEmbed tray on the desktop
  } casos[] = {
      {nullptr, false, {"bandeja visivel", "mostrar"}},
      {nullptr, true, {"bandeja visivel"}},
      {R"({"abrirEscondido":true})", false, {"bandeja visivel", "mostrar"}},
      {R"({"abrirEscondido":false})", true, {"bandeja visivel", "mostrar"}},
      // Hidden with no icon to come back through: minimised instead.
      {R"({"abrirEscondido":true,"iconeBandeja":false})", true, {"bandeja invisivel", "minimizar"}},
      {"corrompido{", true, {"bandeja visivel"}},
      {nullptr, true, {"bandeja visivel", "minimizar"}, false},
      {nullptr, false, {"bandeja visivel", "mostrar"}, false},
      {R"({"abrirEscondido":false})", true, {"bandeja visivel", "mostrar"}, false},
  };
  for (const auto& c : casos) {
    testes::AppDeTeste novo;
    if (c.prefs) {
      std::filesystem::create_directories(novo.dados());
      std::ofstream(novo.dados() / "preferencias.json") << c.prefs;
    }
    novo.com_o_sistema = c.com_o_sistema;
    novo.ha_bandeja_no_desktop = c.ha_bandeja;
    // Counts the runs of the tray callback, which must be exactly one in each row.
    int criadas = 0;
    auto r = preparar_app(novo, [&] {
      ++criadas;
      return feito();
    });
    ASSERT_TRUE(r.ok()) << r.erro();
    EXPECT_EQ(criadas, 1);
    EXPECT_EQ(novo.chamadas(), c.esperado)
        << (c.prefs ? c.prefs : "(sem arquivo)") << " " << c.com_o_sistema << " " << c.ha_bandeja;
  }
}

TEST_F(EventosJanela, FalhaAoCriarABandejaFalhaOPreparo) {
  auto r = preparar_app(app, [] { return Feito(falha("sem bandeja")); });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), "sem bandeja");
  EXPECT_TRUE(app.chamadas().empty());  // the window stays hidden
}

TEST_F(EventosJanela, ArgumentoComOSistemaSoExato) {
  EXPECT_TRUE(iniciado_com_o_sistema({"/usr/bin/quorla", "--com-o-sistema"}));
  EXPECT_FALSE(iniciado_com_o_sistema({"/usr/bin/quorla"}));
  // A value after "=", capitals or missing dashes do not count as the argument.
  EXPECT_FALSE(iniciado_com_o_sistema({"/usr/bin/quorla", "--com-o-sistema=1", "--COM-O-SISTEMA", "com-o-sistema"}));
}

TEST_F(EventosJanela, FecharReleAsPreferenciasACadaPedido) {
  ao_pedido_de_fechar(app);  // no file: hide
  preferencias(R"({"fecharEsconde":false})");
  ao_pedido_de_fechar(app);
  preferencias(R"({"fecharEsconde":true})");
  ao_pedido_de_fechar(app);
  ASSERT_TRUE(chamar(ctx, "gravar_preferencias", R"({"prefs":{"fecharEsconde":false}})").ok);
  ao_pedido_de_fechar(app);
  // No file hides, false quits, true hides again. "bandeja visivel" comes from the save command,
  // which applies the tray preference: `iconeBandeja` was not given, so it is true. The last close
  // then reads the saved false and quits.
  EXPECT_EQ(app.chamadas(), (Chamadas{"esconder", "sair 0", "esconder", "bandeja visivel", "sair 0"}));
}

TEST_F(EventosJanela, FecharSemIconeNaBandejaMinimiza) {
  // Closing hides the window only when an icon is there to bring it back; otherwise it minimises.
  // With `fecharEsconde` false the app quits, tray or not.
  struct Caso {
    const char* prefs;
    bool ha_bandeja;
    Chamadas esperado;
  } casos[] = {
      {R"({})", true, {"esconder"}},
      {R"({})", false, {"minimizar"}},
      {R"({"iconeBandeja":false})", true, {"minimizar"}},
      {R"({"fecharEsconde":false})", false, {"sair 0"}},
  };
  for (const auto& c : casos) {
    testes::AppDeTeste novo;
    std::filesystem::create_directories(novo.dados());
    std::ofstream(novo.dados() / "preferencias.json") << c.prefs;
    novo.ha_bandeja_no_desktop = c.ha_bandeja;
    // The tray's visibility follows the preference, as the setup hook leaves it.
    ASSERT_TRUE(novo.definir_bandeja_visivel(ler_preferencias(novo).iconeBandeja).ok());
    ao_pedido_de_fechar(novo);
    auto chamadas = novo.chamadas();
    // Drops the call recorded by setting the tray's visibility above, leaving what the close
    // request did.
    chamadas.erase(chamadas.begin());
    EXPECT_EQ(chamadas, c.esperado) << c.prefs << " " << c.ha_bandeja;
  }
}

TEST_F(EventosJanela, BandejaMenuEReabertura) {
  ao_clique_na_bandeja(app);
  ao_evento_do_menu(app, "abrir");
  ao_evento_do_menu(app, "outro");
  ao_evento_do_menu(app, "");
  ao_reabrir(app);
  ao_evento_do_menu(app, "sair");
  // Six events give four calls: the unknown and the empty menu ids do nothing.
  EXPECT_EQ(app.chamadas(), (Chamadas{"mostrar", "mostrar", "mostrar", "sair 0"}));
}

TEST_F(EventosJanela, TextosDaDica) {
  EXPECT_EQ(texto_da_dica(0), "Quorla");
  // The singular is for exactly 1, and 0 shows the bare name. Negative totals are printed as they
  // are; flipping the sign of INT64_MIN would overflow.
  EXPECT_EQ(texto_da_dica(1), "Quorla \u00B7 1 conversa n\u00E3o lida");
  EXPECT_EQ(texto_da_dica(7), "Quorla \u00B7 7 conversas n\u00E3o lidas");
  EXPECT_EQ(texto_da_dica(-2), "Quorla \u00B7 -2 conversas n\u00E3o lidas");
  EXPECT_EQ(texto_da_dica(INT64_MIN), "Quorla \u00B7 -9223372036854775808 conversas n\u00E3o lidas");
}

TEST_F(EventosJanela, SeloESair) {
  EXPECT_EQ(chamar(ctx, "selo", R"({"total":7})").texto, "null");
  EXPECT_EQ(chamar(ctx, "selo", R"({"total":-2})").texto, "null");
  EXPECT_EQ(chamar(ctx, "sair_do_app", "{}").texto, "null");
  // Totals reach the shell unchanged, negative ones included.
  EXPECT_EQ(app.chamadas(), (Chamadas{"selo 7", "selo -2", "sair 0"}));
}

}  // namespace
}  // namespace quorla
