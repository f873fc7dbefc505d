/*
 * Puts a tray icon on the desktop by exporting an item object and its menu over D-Bus, with a GTK
 * status icon as fallback. Creation decodes the embedded image, exports the object, builds the
 * menu and starts watching for the watcher's name; showing the icon then means owning a fresh bus
 * name and announcing it. The GLib callbacks share one heap-allocated state object, received as a
 * raw pointer. Visibility requests and watcher changes both end in one reconciling step, which
 * compares the wanted state with what is currently owned or shown. Clicks from either icon reach
 * the same two caller-supplied callbacks.
 */
#include "plataforma/linux/bandeja.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <vector>

#include "programa/eventos_janela.h"
#include "plataforma/linux/configuracao.h"
#include "plataforma/linux/icone_bandeja_png.h"
#include "plataforma/linux/posse_glib.h"

namespace quorla::plataforma {
namespace {

constexpr const char* caminho_do_item = "/StatusNotifierItem";
constexpr const char* caminho_do_menu = "/MenuBar";
constexpr const char* interface_do_item = "org.kde.StatusNotifierItem";
constexpr const char* nome_do_observador = "org.kde.StatusNotifierWatcher";

constexpr const char* xml_do_item = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// The image as the item's IconPixmap wants it: ARGB32 in network byte order.
std::vector<unsigned char> argb_de(GdkPixbuf* imagem) {
  // Needs an image with four channels of 8 bits, since each pixel is read as exactly 4 bytes;
  // criar ensures this by adding an alpha channel before calling.
  const int w = gdk_pixbuf_get_width(imagem), h = gdk_pixbuf_get_height(imagem);
  const int passo = gdk_pixbuf_get_rowstride(imagem);
  const guchar* px = gdk_pixbuf_read_pixels(imagem);
  std::vector<unsigned char> argb;
  std::string icone;  // IconName: empty when the theme lacks the application's icon
  argb.reserve(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Rows are addressed through the rowstride because a pixbuf may pad them beyond w * 4 bytes.
      // With a rowstride of 96, pixel x=2 of row y=1 starts at 96 + 8 = byte 104.
      const guchar* p = px + y * passo + x * 4;
      // GdkPixbuf stores R, G, B, A, so alpha moves to the front: bytes 10 20 30 FF become FF 10
      // 20 30. Writing single bytes gives the same order on any host endianness.
      argb.insert(argb.end(), {p[3], p[0], p[1], p[2]});
    }
  }
  return argb;
}

// Wraps one image as the array of (width, height, bytes) the protocol uses. Empty pixel data gives
// an array with no entries, the way to say "no image" for the overlay, attention and tooltip
// pictures. The result is a floating variant, which the caller hands on to GDBus or to an
// enclosing variant.
GVariant* pixmaps(int w, int h, const std::vector<unsigned char>& argb) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a(iiay)"));
  if (!argb.empty()) {
    g_variant_builder_add(&b, "(ii@ay)", w, h,
                          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
  }
  return g_variant_builder_end(&b);
}

// The application's own icon when the icon theme has it (an installed program), so that panels draw it at
// their own size and in their own style; without it the hosts fall back to the pixmap.
std::string nome_do_icone() {
  // The default icon theme belongs to a screen, so without a display there is nothing to ask.
  // criar calls this once; a theme change later does not alter the stored answer.
  if (!gdk_display_get_default()) return {};
  const std::string nome(id_do_app);
  GtkIconTheme* tema = gtk_icon_theme_get_default();
  return tema && gtk_icon_theme_has_icon(tema, nome.c_str()) ? nome : std::string();
}

// Whether an XEmbed tray (the system tray selection of the default screen) has an owner right now.
bool ha_bandeja_xembed() {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* tela = gdk_display_get_default();
  // Only an X11 display has selections; under a Wayland backend the answer is false.
  if (!tela || !GDK_IS_X11_DISPLAY(tela)) return false;
  Display* x = GDK_DISPLAY_XDISPLAY(tela);
  // The selection carries the screen number: screen 0 gives "_NET_SYSTEM_TRAY_S0".
  const std::string selecao = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
  return XGetSelectionOwner(x, XInternAtom(x, selecao.c_str(), False)) != None;
#else
  return false;
#endif
}

}  // namespace

// State behind the public class, which GLib callbacks receive as an untyped pointer. It must
// therefore stay at one address from criar until the destructor has detached those callbacks;
// moving the unique_ptr that owns it does not move the object.
struct Bandeja::Interno {
  Acoes acoes;
  std::string dica{dica_inicial};
  posse::Objeto<GdkPixbuf> imagem;
  // Pixel bytes converted once from the image, so that each IconPixmap read only has to pack them.
  std::vector<unsigned char> argb;
  std::string icone;  // IconName: empty when the theme lacks the application's icon

  posse::Objeto<GDBusConnection> barramento;
  posse::InfoDeNo info;
  unsigned registro = 0;       // the exported item object
  unsigned observacao = 0;     // the watch on the watcher's name
  unsigned dono = 0;           // our well-known name, while visible
  // Owning a name is asynchronous: dono is set as soon as the request is made, this only when the
  // bus has granted it.
  bool nome_adquirido = false;
  std::string nome;
  int contador = 0;
  posse::Objeto<DbusmenuServer> servidor_do_menu;
  posse::Objeto<DbusmenuMenuitem> raiz_do_menu;

  enum class Observador { desconhecido, presente, ausente } observador = Observador::desconhecido;
  bool visivel = false;

  GtkStatusIcon* icone_gtk = nullptr;  // the stand-in, created when first needed
  GtkWidget* menu_gtk = nullptr;

  ~Interno();
  Feito exportar();
  void montar_menu();
  void aplicar();
  void registrar_no_observador();
  void mostrar_substituto(bool mostrar);
  void emitir(const char* sinal);
};

// Runs while the members are still alive, so the connection is there for the withdrawals. Each id
// is zero when its step never happened, which also makes this right for an object abandoned
// halfway through criar.
Bandeja::Interno::~Interno() {
  if (observacao) g_bus_unwatch_name(observacao);
  if (dono) g_bus_unown_name(dono);
  if (registro && barramento) g_dbus_connection_unregister_object(barramento.get(), registro);
  // Menu events may still be queued in the menu server: none may reach this object once it is gone.
  if (raiz_do_menu) {
    for (GList* l = dbusmenu_menuitem_get_children(raiz_do_menu.get()); l; l = l->next) {
      // Matching on the data pointer removes the handlers connected with this object, whichever
      // signal they listen to, without having stored their ids.
      g_signal_handlers_disconnect_matched(l->data, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    }
  }
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (icone_gtk) {
    g_signal_handlers_disconnect_matched(icone_gtk, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    gtk_status_icon_set_visible(icone_gtk, FALSE);
    g_object_unref(icone_gtk);
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (menu_gtk) {
    // Destroying makes GTK let go of the menu and its items; the unref after it gives back the
    // reference taken when the menu was built.
    gtk_widget_destroy(menu_gtk);
    g_object_unref(menu_gtk);
  }
}

// Broadcasts a change signal, with no destination and no arguments, so it suits only the signals
// declared without any. Hosts answer by reading the property again, hence the new value must be
// stored before the call. Does nothing while no item is exported.
void Bandeja::Interno::emitir(const char* sinal) {
  if (!barramento || !registro) return;
  g_dbus_connection_emit_signal(barramento.get(), nullptr, caminho_do_item, interface_do_item, sinal, nullptr,
                                nullptr);
}

Feito Bandeja::Interno::exportar() {
  g_autoptr(GError) erro = nullptr;
  info.reset(g_dbus_node_info_new_for_xml(xml_do_item, &erro));
  if (!info) return falha(erro->message);

  static const GDBusInterfaceVTable tabela = {
      // Methods: Activate is the left click; the host shows our menu itself (ItemIsMenu false).
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* metodo, GVariant*,
         GDBusMethodInvocation* chamada, gpointer eu) {
        // The reply goes out before the callback, so the caller is not kept waiting by whatever
        // the click starts. Every method gets this empty reply, and those other than Activate have
        // no further effect.
        g_dbus_method_invocation_return_value(chamada, nullptr);
        auto* i = static_cast<Interno*>(eu);
        if (g_strcmp0(metodo, "Activate") == 0 && i->acoes.ao_ativar) i->acoes.ao_ativar();
      },
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* nome, GError**,
         gpointer eu) -> GVariant* {
        auto* i = static_cast<Interno*>(eu);
        const std::string p = nome;
        if (p == "Category") return g_variant_new_string("Communications");
        if (p == "Id") return g_variant_new_string(std::string(id_do_app).c_str());
        if (p == "Title") return g_variant_new_string(std::string(nome_do_app).c_str());
        // Constant, because hiding works by releasing the bus name and not by changing the status.
        if (p == "Status") return g_variant_new_string("Active");
        if (p == "WindowId") return g_variant_new_int32(0);
        if (p == "IconPixmap") {
          return pixmaps(gdk_pixbuf_get_width(i->imagem.get()), gdk_pixbuf_get_height(i->imagem.get()), i->argb);
        }
        if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap") return pixmaps(0, 0, {});
        if (p == "ToolTip") {
          // The fields are icon name, icon pixmaps, title and description; the tooltip text goes
          // in as the title and the rest stays empty.
          return g_variant_new("(s@a(iiay)ss)", "", pixmaps(0, 0, {}), i->dica.c_str(), "");
        }
        if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
        if (p == "Menu") return g_variant_new_object_path(caminho_do_menu);
        if (p == "IconName") return g_variant_new_string(i->icone.c_str());
        return g_variant_new_string("");  // IconThemePath, OverlayIconName, Attention*Name
      },
      nullptr,
      {}};
  // Hands this object to both handlers as their last argument. A returned id of zero means
  // failure, and then the error is set.
  registro = g_dbus_connection_register_object(barramento.get(), caminho_do_item, info->interfaces[0], &tabela, this,
                                               nullptr, &erro);
  if (!registro) return falha(erro->message);
  return feito();
}

void Bandeja::Interno::montar_menu() {
  raiz_do_menu.reset(dbusmenu_menuitem_new());
  for (const auto& item : menu_da_bandeja) {
    DbusmenuMenuitem* mi = dbusmenu_menuitem_new();
    // An empty id marks a separator, which gets neither a label nor a handler.
    if (item.id.empty()) {
      dbusmenu_menuitem_property_set(mi, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
    } else {
      dbusmenu_menuitem_property_set(mi, DBUSMENU_MENUITEM_PROP_LABEL, std::string(item.texto).c_str());
      // Stores the pointer itself, not a copy: the id's characters must outlive the menu item and
      // end in a NUL, since the handler reads them back as a C string.
      g_object_set_data(G_OBJECT(mi), "quorla-id", const_cast<char*>(item.id.data()));
      g_signal_connect(mi, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                       G_CALLBACK(+[](DbusmenuMenuitem* mi, guint, gpointer eu) {
                         auto* i = static_cast<Interno*>(eu);
                         auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(mi), "quorla-id"));
                         if (id && i->acoes.ao_item_do_menu) i->acoes.ao_item_do_menu(id);
                       }),
                       this);
    }
    dbusmenu_menuitem_child_append(raiz_do_menu.get(), mi);
    g_object_unref(mi);  // the parent holds it
  }
  servidor_do_menu.reset(dbusmenu_server_new(caminho_do_menu));
  dbusmenu_server_set_root(servidor_do_menu.get(), raiz_do_menu.get());
}

// Sends the request without waiting and ignores the reply, so a refusal goes unnoticed here.
// Callers first check that the name is owned and that the watcher is present; passing only the bus
// name relies on the item being at the protocol's standard object path.
void Bandeja::Interno::registrar_no_observador() {
  g_dbus_connection_call(barramento.get(), nome_do_observador, "/StatusNotifierWatcher", nome_do_observador,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", nome.c_str()), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

void Bandeja::Interno::aplicar() {
  if (barramento && visivel && !dono) {
    // The counter gives each showing its own name: process 4321 uses "...-4321-1" first and, after
    // hiding and showing again, "...-4321-2".
    nome = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++contador);
    nome_adquirido = false;
    dono = g_bus_own_name_on_connection(
        barramento.get(), nome.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        +[](GDBusConnection*, const gchar*, gpointer eu) {
          auto* i = static_cast<Interno*>(eu);
          i->nome_adquirido = true;
          // The name and the watcher can turn up in either order. Whichever comes second triggers
          // the registration: here when the watcher was already there, otherwise in the watch
          // callback set up by criar.
          if (i->observador == Observador::presente) i->registrar_no_observador();
        },
        nullptr, this, nullptr);
  } else if (!visivel && dono) {
    g_bus_unown_name(dono);  // the watcher drops items whose name vanishes
    dono = 0;
    nome_adquirido = false;
    nome.clear();
  }
  mostrar_substituto(visivel && observador == Observador::ausente);
}

// Shows or hides the fallback icon. It is built along with its menu on the first showing and
// afterwards only toggled, so the signal handlers are connected once.
void Bandeja::Interno::mostrar_substituto(bool mostrar) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (!mostrar) {
    if (icone_gtk) gtk_status_icon_set_visible(icone_gtk, FALSE);
    return;
  }
  if (!icone_gtk) {
    if (!gdk_display_get_default()) return;  // no GTK display: nothing can stand in
    icone_gtk = gtk_status_icon_new_from_pixbuf(imagem.get());
    gtk_status_icon_set_title(icone_gtk, std::string(nome_do_app).c_str());
    g_signal_connect(icone_gtk, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer eu) {
                       auto* i = static_cast<Interno*>(eu);
                       if (i->acoes.ao_ativar) i->acoes.ao_ativar();
                     }),
                     this);
    menu_gtk = gtk_menu_new();
    // A new menu has a floating reference; sinking it makes this object an owner, which the
    // destructor's unref relies on.
    g_object_ref_sink(menu_gtk);
    for (const auto& item : menu_da_bandeja) {
      GtkWidget* w = item.id.empty() ? gtk_separator_menu_item_new()
                                     : gtk_menu_item_new_with_label(std::string(item.texto).c_str());
      if (!item.id.empty()) {
        g_object_set_data(G_OBJECT(w), "quorla-id", const_cast<char*>(item.id.data()));
        g_signal_connect(w, "activate", G_CALLBACK(+[](GtkMenuItem* w, gpointer eu) {
                           auto* i = static_cast<Interno*>(eu);
                           auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(w), "quorla-id"));
                           if (id && i->acoes.ao_item_do_menu) i->acoes.ao_item_do_menu(id);
                         }),
                         this);
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_gtk), w);
    }
    // Makes the items visible in advance; for a GtkMenu this does not open the menu itself.
    gtk_widget_show_all(menu_gtk);
    g_signal_connect(icone_gtk, "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer eu) {
                       // With no event given, GTK uses the one being handled to find the pointer
                       // position.
                       gtk_menu_popup_at_pointer(GTK_MENU(static_cast<Interno*>(eu)->menu_gtk), nullptr);
                     }),
                     this);
  }
  // Set on each showing, since a text chosen before the icon existed was only stored.
  gtk_status_icon_set_tooltip_text(icone_gtk, dica.c_str());
  gtk_status_icon_set_visible(icone_gtk, TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// Builds everything in dependency order: image first, then the exported object and the menu, and
// the watch last. Any early return destroys the half-built state, whose destructor undoes just the
// steps that took place.
Resultado<std::unique_ptr<Bandeja>> Bandeja::criar(Acoes acoes) {
  auto i = std::make_unique<Interno>();
  i->acoes = std::move(acoes);

  g_autoptr(GError) erro = nullptr;
  g_autoptr(GdkPixbufLoader) leitor = gdk_pixbuf_loader_new_with_type("png", &erro);
  if (!leitor) return falha(erro->message);
  // The loader must be closed before the image is used: closing tells it that no more data will
  // come and reports a truncated file.
  if (!gdk_pixbuf_loader_write(leitor, icone_bandeja_png, sizeof icone_bandeja_png, &erro) ||
      !gdk_pixbuf_loader_close(leitor, &erro)) {
    return falha(erro->message);
  }
  GdkPixbuf* lida = gdk_pixbuf_loader_get_pixbuf(leitor);
  if (!lida) return falha("imagem da bandeja ilegível");
  // Makes a separate RGBA copy, as the loader owns the image it returned. FALSE means that no
  // colour is turned transparent; existing alpha is kept.
  i->imagem.reset(gdk_pixbuf_add_alpha(lida, FALSE, 0, 0, 0));
  i->argb = argb_de(i->imagem.get());
  i->icone = nome_do_icone();

  // Without a session bus only the stand-in can show; that is not a failure.
  i->barramento.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (i->barramento) {
    QUORLA_TENTAR(i->exportar());
    i->montar_menu();
    i->observacao = g_bus_watch_name_on_connection(
        i->barramento.get(), nome_do_observador, G_BUS_NAME_WATCHER_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, gpointer eu) {
          auto* i = static_cast<Interno*>(eu);
          i->observador = Interno::Observador::presente;
          // Also covers a watcher that restarts while the icon is visible: the name is still
          // owned, so the item is announced again to the new instance.
          if (i->nome_adquirido) i->registrar_no_observador();
          i->aplicar();
        },
        +[](GDBusConnection*, const gchar*, gpointer eu) {
          auto* i = static_cast<Interno*>(eu);
          i->observador = Interno::Observador::ausente;
          i->aplicar();
        },
        i.get(), nullptr);
  } else {
    i->observador = Interno::Observador::ausente;
  }
  return std::unique_ptr<Bandeja>(new Bandeja(std::move(i)));
}

Bandeja::Bandeja(std::unique_ptr<Interno> i) : i_(std::move(i)) {}
Bandeja::~Bandeja() = default;

// Records the wish and applies it. The result is success even when nothing can display the icon
// yet; aparece answers that question.
Feito Bandeja::definir_visivel(bool visivel) {
  i_->visivel = visivel;
  i_->aplicar();
  return feito();
}

void Bandeja::definir_dica(const std::string& dica) {
  i_->dica = dica;
  i_->emitir("NewToolTip");
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (i_->icone_gtk) gtk_status_icon_set_tooltip_text(i_->icone_gtk, dica.c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
}

bool Bandeja::aparece() const {
  if (!i_->visivel) return false;
  // The watcher's name is asked for now: the watch's first answer may still be on its way at start-up.
  if (i_->barramento) {
    // Blocks the calling thread for at most 2000 ms. An error or a timeout leaves tem false, so it
    // counts as no watcher and the check moves on to the XEmbed tray.
    g_autoptr(GVariant) r = g_dbus_connection_call_sync(
        i_->barramento.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", nome_do_observador), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    gboolean tem = FALSE;
    if (r) g_variant_get(r, "(b)", &tem);
    if (tem) return true;
  }
  return ha_bandeja_xembed();
}

// Also empty in the short time between asking for the name and the bus granting it.
std::string Bandeja::nome_no_barramento() const { return i_->nome_adquirido ? i_->nome : std::string(); }

}  // namespace quorla::plataforma
