// The tray item as a panel sees it: registration with the watcher, its properties, Activate, the dbusmenu
// menu and its "clicked" events, the tooltip, and hiding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "laco_glib.h"
#include "observador_de_teste.h"
#include "plataforma/linux/bandeja.h"

namespace quorla::plataforma {
namespace {

using testes::esperar_ate;

// Drives the tray item over D-Bus from the side of a panel, with ObservadorDeTeste as the watcher
// that items register with. The fixture creates a Bandeja whose callbacks count activations and
// collect menu ids. Tests make it visible, wait for its bus name to reach the watcher, and then
// call the item under that name. Bus traffic needs the main loop to run, so results that arrive
// later are awaited with esperar_ate.
class BandejaTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    auto b = Bandeja::criar({[this] { ++ativacoes; }, [this](std::string_view id) { itens.emplace_back(id); }});
    ASSERT_TRUE(b.ok()) << b.erro();
    bandeja = std::move(*b);
  }
  void TearDown() override {
    // Destroyed here and not with the fixture: ativacoes and itens are declared after it and would
    // be gone first, while its callbacks write to them.
    bandeja.reset();
    esperar_ate([] { return false; }, std::chrono::milliseconds(50));  // let the bus traffic settle
  }

  // The item's properties, read by the watcher's connection.
  std::map<std::string, GVariant*> propriedades(testes::ObservadorDeTeste& obs, const std::string& nome) {
    std::map<std::string, GVariant*> r;
    GVariant* tudo = obs.chamar(nome, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll",
                                g_variant_new("(s)", "org.kde.StatusNotifierItem"));
    // A failed call gives an empty map; the cause is then in obs.ultimo_erro.
    if (!tudo) return r;
    GVariantIter* it = nullptr;
    g_variant_get(tudo, "(a{sv})", &it);
    // The key is borrowed and gets copied into the map's string, while each value arrives with a
    // reference of its own. The caller must unref every value in the returned map.
    const gchar* chave;
    GVariant* valor;
    while (g_variant_iter_next(it, "{&sv}", &chave, &valor)) r[chave] = valor;
    g_variant_iter_free(it);
    return r;
  }

  // The menu's items (id, label, type) as the host reads them through GetLayout.
  struct Item {
    int id;
    std::string rotulo, tipo;
  };
  std::vector<Item> menu(testes::ObservadorDeTeste& obs, const std::string& nome) {
    std::vector<Item> r;
    const gchar* nenhuma[] = {nullptr};
    // Parent 0 is the root of the menu, depth -1 asks for all levels, and the empty name list asks
    // for all properties.
    GVariant* layout = obs.chamar(nome, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                  g_variant_new("(ii^as)", 0, -1, nenhuma));
    if (!layout) return r;
    // Child 0 of the reply is the layout's revision number; child 1 is the root node. The node's
    // own child 2 is its list of children.
    GVariant* raiz = g_variant_get_child_value(layout, 1);  // (ia{sv}av)
    GVariant* filhos = g_variant_get_child_value(raiz, 2);
    for (gsize i = 0; i < g_variant_n_children(filhos); ++i) {
      GVariant* v = g_variant_get_child_value(filhos, i);
      // Each child is wrapped in a variant and has to be unwrapped before its fields can be read.
      // Both steps return references, released at the end of the loop.
      GVariant* filho = g_variant_get_variant(v);
      Item item{};
      GVariant* props = nullptr;
      g_variant_get(filho, "(i@a{sv}@av)", &item.id, &props, nullptr);
      const gchar* s = nullptr;
      // A property that is absent leaves the field empty, as a separator may have no label. The
      // text is borrowed from props, so it is copied before props is released.
      if (g_variant_lookup(props, "label", "&s", &s)) item.rotulo = s;
      if (g_variant_lookup(props, "type", "&s", &s)) item.tipo = s;
      r.push_back(item);
      g_variant_unref(props);
      g_variant_unref(filho);
      g_variant_unref(v);
    }
    g_variant_unref(filhos);
    g_variant_unref(raiz);
    g_variant_unref(layout);
    return r;
  }

  std::unique_ptr<Bandeja> bandeja;
  int ativacoes = 0;
  std::vector<std::string> itens;
};

TEST_F(BandejaTeste, RegistraSePropriedadesAtivarEMenu) {
  testes::ObservadorDeTeste obs;
  ASSERT_TRUE(obs.ligar());
  ASSERT_TRUE(bandeja->definir_visivel(true).ok());
  ASSERT_TRUE(esperar_ate([&] { return !obs.registrados.empty(); }));
  const std::string nome = obs.registrados[0];
  EXPECT_EQ(nome, bandeja->nome_no_barramento());
  EXPECT_EQ(nome.rfind("org.kde.StatusNotifierItem-", 0), 0u) << nome;

  auto p = propriedades(obs, nome);
  ASSERT_FALSE(p.empty()) << obs.ultimo_erro;
  for (const char* k : {"Category", "Id", "Title", "Status", "WindowId", "IconThemePath", "IconName", "IconPixmap",
                        "OverlayIconName", "OverlayIconPixmap", "AttentionIconName", "AttentionIconPixmap",
                        "AttentionMovieName", "ToolTip", "ItemIsMenu", "Menu"}) {
    EXPECT_TRUE(p.count(k)) << k;
  }
  EXPECT_STREQ(g_variant_get_string(p["Id"], nullptr), "app.quorla.desktop");
  EXPECT_STREQ(g_variant_get_string(p["Status"], nullptr), "Active");
  EXPECT_FALSE(g_variant_get_boolean(p["ItemIsMenu"]));
  EXPECT_STREQ(g_variant_get_string(p["Menu"], nullptr), "/MenuBar");
  const gchar* titulo = nullptr;
  // The four fields are icon name, icon pixmaps, title and text; the third is the one read. Its
  // pointer borrows from the variant, which has to live until the comparison.
  g_variant_get(p["ToolTip"], "(&sa(iiay)&s&s)", nullptr, nullptr, &titulo, nullptr);
  EXPECT_STREQ(titulo, "Quorla");
  ASSERT_EQ(g_variant_n_children(p["IconPixmap"]), 1u);
  int w = 0, h = 0;
  GVariant* bytes = nullptr;
  g_variant_get_child(p["IconPixmap"], 0, "(ii@ay)", &w, &h, &bytes);
  EXPECT_EQ(w, 44);
  EXPECT_EQ(h, 44);
  gsize n = 0;
  auto* argb = static_cast<const guchar*>(g_variant_get_fixed_array(bytes, &n, 1));
  // Four bytes for each pixel, 7744 in all. The pointer looks into bytes, so bytes may be released
  // just after the last pixel is read.
  ASSERT_EQ(n, 44u * 44u * 4u);
  // Readable on a dark panel and on a light one: on each, many opaque pixels stand out from the panel by a
  // contrast ratio of at least 4.5:1.
  auto luminancia = [](double r, double g, double b) {
    // Turns an sRGB channel of 0 to 255 into linear light, as the WCAG definition of relative
    // luminance asks.
    auto canal = [](double c) {
      c /= 255.0;
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * canal(r) + 0.7152 * canal(g) + 0.0722 * canal(b);
  };
  // Taking the larger value first makes the order of arguments irrelevant. White against black
  // gives 1.05 / 0.05 = 21.
  auto contraste = [](double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); };
  // Grey 0x20 has a luminance near 0.014, so a pixel needs about 0.24 or more to reach 4.5. Grey
  // 0xf0 is near 0.87 and needs about 0.155 or less. No single colour meets both, so the icon has
  // to contain light and dark pixels.
  for (int painel : {0x20, 0xf0}) {
    const double fundo = luminancia(painel, painel, painel);
    size_t legiveis = 0;
    // Pixels are stored as alpha, red, green, blue. Those not fully opaque are left out, since
    // their visible colour would depend on the panel behind them.
    for (gsize i = 0; i < n; i += 4)
      if (argb[i] == 255 && contraste(luminancia(argb[i + 1], argb[i + 2], argb[i + 3]), fundo) >= 4.5) ++legiveis;
    EXPECT_GT(legiveis, 150u) << "panel grey " << painel;
  }
  EXPECT_EQ(argb[0], 0) << "the corner is transparent";
  g_variant_unref(bytes);
  // Gives back the references that propriedades handed over.
  for (auto& [k, v] : p) g_variant_unref(v);

  // Left click.
  GVariant* r = obs.chamar(nome, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                           g_variant_new("(ii)", 10, 10));
  ASSERT_NE(r, nullptr) << obs.ultimo_erro;
  g_variant_unref(r);
  // Checked without waiting: the activation callback has run by the time the call returns.
  EXPECT_EQ(ativacoes, 1);
  // Middle click, scroll and the context-menu request reach nothing.
  for (const char* m : {"SecondaryActivate", "ContextMenu"}) {
    g_variant_unref(obs.chamar(nome, "/StatusNotifierItem", "org.kde.StatusNotifierItem", m, g_variant_new("(ii)", 1, 1)));
  }
  EXPECT_EQ(ativacoes, 1);
  EXPECT_TRUE(itens.empty());

  // The menu, then its items' events.
  auto itens_do_menu = menu(obs, nome);
  ASSERT_EQ(itens_do_menu.size(), 3u) << obs.ultimo_erro;
  EXPECT_EQ(itens_do_menu[0].rotulo, "Abrir Quorla");
  EXPECT_EQ(itens_do_menu[1].tipo, "separator");
  EXPECT_EQ(itens_do_menu[2].rotulo, "Sair");
  // Index 1 is the separator, which has no action. The ids come from the layout just read, as a
  // host would use them.
  for (int i : {0, 2}) {
    GVariant* e = obs.chamar(nome, "/MenuBar", "com.canonical.dbusmenu", "Event",
                             g_variant_new("(isvu)", itens_do_menu[i].id, "clicked", g_variant_new_int32(0), 0u));
    ASSERT_NE(e, nullptr) << obs.ultimo_erro;
    g_variant_unref(e);
  }
  // The menu callbacks may run after the Event calls have been answered, so the loop turns until
  // both ids are in.
  ASSERT_TRUE(esperar_ate([&] { return itens.size() == 2; }));
  EXPECT_EQ(itens, (std::vector<std::string>{"abrir", "sair"}));
}

TEST_F(BandejaTeste, DicaMudaComSinal) {
  testes::ObservadorDeTeste obs;
  ASSERT_TRUE(obs.ligar());
  ASSERT_TRUE(bandeja->definir_visivel(true).ok());
  ASSERT_TRUE(esperar_ate([&] { return !obs.registrados.empty(); }));
  const std::string nome = obs.registrados[0];
  int sinais = 0;
  // The handler gets a pointer to the local counter, so it must be unsubscribed before the test
  // returns. The unary plus turns the lambda into the plain function pointer that the C interface
  // takes.
  unsigned inscricao = g_dbus_connection_signal_subscribe(
      obs.conexao(), nullptr, "org.kde.StatusNotifierItem", "NewToolTip", "/StatusNotifierItem", nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer n) {
        ++*static_cast<int*>(n);
      },
      &sinais, nullptr);
  esperar_ate([] { return false; }, std::chrono::milliseconds(50));  // the subscription reaches the bus
  bandeja->definir_dica("Quorla \u00B7 7 conversas n\u00E3o lidas");
  ASSERT_TRUE(esperar_ate([&] { return sinais == 1; }));
  g_dbus_connection_signal_unsubscribe(obs.conexao(), inscricao);
  // The handler takes no text from the signal, so the new title is read back from the property, as
  // a panel would do.
  auto p = propriedades(obs, nome);
  ASSERT_TRUE(p.count("ToolTip"));
  const gchar* titulo = nullptr;
  g_variant_get(p["ToolTip"], "(&sa(iiay)&s&s)", nullptr, nullptr, &titulo, nullptr);
  EXPECT_STREQ(titulo, "Quorla \u00B7 7 conversas n\u00E3o lidas");
  for (auto& [k, v] : p) g_variant_unref(v);
}

TEST_F(BandejaTeste, EsconderLiberaONomeEMostrarRegistraDeNovo) {
  testes::ObservadorDeTeste obs;
  ASSERT_TRUE(obs.ligar());
  ASSERT_TRUE(bandeja->definir_visivel(true).ok());
  ASSERT_TRUE(esperar_ate([&] { return obs.registrados.size() == 1; }));
  const std::string primeiro = obs.registrados[0];
  EXPECT_TRUE(obs.tem_dono(primeiro));

  ASSERT_TRUE(bandeja->definir_visivel(false).ok());
  // The item forgets its name at once, while the release on the bus is seen by the watcher a
  // little later and has to be awaited.
  EXPECT_EQ(bandeja->nome_no_barramento(), "");
  ASSERT_TRUE(esperar_ate([&] { return !obs.tem_dono(primeiro); }));

  ASSERT_TRUE(bandeja->definir_visivel(true).ok());
  // The list of registrations keeps the old entry, so the second showing makes it two. The new
  // entry must have a different name, which tells it from the one already released.
  ASSERT_TRUE(esperar_ate([&] { return obs.registrados.size() == 2; }));
  EXPECT_NE(obs.registrados[1], primeiro);
  EXPECT_TRUE(obs.tem_dono(obs.registrados[1]));
}

TEST_F(BandejaTeste, InvisivelNaoSeRegistra) {
  testes::ObservadorDeTeste obs;
  ASSERT_TRUE(obs.ligar());
  ASSERT_TRUE(bandeja->definir_visivel(false).ok());
  // Absence can't be waited for, so the condition is never true and the loop just runs for 300 ms,
  // time in which a wrong registration would show.
  esperar_ate([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(obs.registrados.empty());
  EXPECT_EQ(bandeja->nome_no_barramento(), "");
}

TEST_F(BandejaTeste, ApareceSoLigadaEComQuemAMostre) {
  ASSERT_TRUE(bandeja->definir_visivel(true).ok());
  EXPECT_FALSE(bandeja->aparece()) << "no watcher and no XEmbed tray";
  testes::ObservadorDeTeste obs;
  ASSERT_TRUE(obs.ligar());
  // The switch was set before the watcher existed and isn't touched again: the answer follows the
  // current state of the bus.
  EXPECT_TRUE(bandeja->aparece());
  ASSERT_TRUE(bandeja->definir_visivel(false).ok());
  EXPECT_FALSE(bandeja->aparece()) << "switched off";
}

TEST_F(BandejaTeste, ObservadorQueChegaDepoisRecebeOItem) {
  ASSERT_TRUE(bandeja->definir_visivel(true).ok());
  esperar_ate([] { return false; }, std::chrono::milliseconds(200));  // no watcher yet
  testes::ObservadorDeTeste obs;
  ASSERT_TRUE(obs.ligar());
  // definir_visivel isn't called a second time, so the item itself has to notice the watcher's
  // arrival and register then.
  ASSERT_TRUE(esperar_ate([&] { return obs.registrados.size() == 1; }));
  EXPECT_EQ(obs.registrados[0], bandeja->nome_no_barramento());
}

}  // namespace
}  // namespace quorla::plataforma
