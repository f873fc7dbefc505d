/*
 * Shows desktop notifications through the session bus and maps a click back to the conversation it
 * concerns. mostrar() connects on first use, then sends at once if the server's capabilities are
 * known, or queues the notification and asks for them. The reply to that question empties the
 * queue, either into enviar() or into failures. The id returned by Notify is stored in conversas,
 * where the ActionInvoked handler looks it up and NotificationClosed drops it. The state lives in
 * a shared Interno because replies can arrive after the Notificacoes object is gone.
 */
#include "plataforma/linux/notificacoes.h"

#include <gio/gio.h>

#include <map>
#include <vector>

#include "plataforma/linux/posse_glib.h"

namespace quorla::plataforma {
namespace {

// Serves as both the bus name and the interface name in the calls below.
constexpr const char* servidor = "org.freedesktop.Notifications";
constexpr const char* caminho = "/org/freedesktop/Notifications";
// The key servers report when the notification itself is activated, so enviar() and the
// ActionInvoked handler must use the same one.
constexpr const char* acao_padrao = "default";

// The server's message without the D-Bus error name GDBus puts in front.
std::string texto_do_erro(GError* e) {
  // Edits the error's message in place, so the prefix is gone for later readers of e too.
  g_dbus_error_strip_remote_error(e);
  return e->message;
}

// The picture as the "image-data" hint wants it: (width, height, rowstride, has alpha, bits, channels, data).
GVariant* imagem_em_variante(GdkPixbuf* p) {
  const int canais = gdk_pixbuf_get_n_channels(p);
  // The last row carries no padding: 10 pixels of 3 one-byte channels, rowstride 32 and 4 rows
  // give 3 * 32 + 30 = 126 bytes, not 128. Taking rowstride times height could read past the end.
  const gsize tamanho = gdk_pixbuf_get_byte_length(p);
  return g_variant_new("(iiibii@ay)", gdk_pixbuf_get_width(p), gdk_pixbuf_get_height(p), gdk_pixbuf_get_rowstride(p),
                       gdk_pixbuf_get_has_alpha(p), gdk_pixbuf_get_bits_per_sample(p), canais,
                       g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, gdk_pixbuf_read_pixels(p), tamanho, 1));
}

}  // namespace

// With markup, "A & B" goes out as "A &amp; B" so the server shows the original text. A server
// without it would display the entity literally, so the text stays untouched.
std::string texto_para_o_servidor(const std::string& texto, bool marcacao) {
  if (!marcacao) return texto;
  posse::Texto t(g_markup_escape_text(texto.c_str(), static_cast<gssize>(texto.size())));
  return t.get();
}

// Must be owned by a shared_ptr: each pending call holds one through shared_from_this(), which
// keeps this object alive until its reply.
struct Notificacoes::Interno : std::enable_shared_from_this<Notificacoes::Interno> {
  Aparencia aparencia;
  posse::Objeto<GdkPixbuf> imagem;
  std::function<void(const std::string&)> ao_abrir;

  posse::Objeto<GDBusConnection> barramento;
  unsigned sinal_acao = 0;
  unsigned sinal_fechada = 0;

  // The capabilities are asked once per server start; notifications wait for the answer.
  enum class Capacidades { desconhecidas, pedindo, conhecidas } capacidades = Capacidades::desconhecidas;
  bool marcacao = false;
  struct Pendente {
    std::string titulo, corpo, conversa;
    std::function<void(Feito)> pronto;
  };
  // Notifications that came before the capabilities were known, in the order they were asked for.
  std::vector<Pendente> pendentes;
  std::map<uint32_t, std::string> conversas;  // the server's id -> the conversation it is about

  ~Interno() {
    // The handlers hold a plain pointer to this object, so they are unsubscribed here, while the
    // connection member still exists.
    if (barramento && sinal_acao) g_dbus_connection_signal_unsubscribe(barramento.get(), sinal_acao);
    if (barramento && sinal_fechada) g_dbus_connection_signal_unsubscribe(barramento.get(), sinal_fechada);
  }

  // Does its work once; later calls return at the first line, so the signals are not subscribed
  // twice. After a failure barramento stays null and the next notification tries again.
  Feito conectar() {
    if (barramento) return feito();
    g_autoptr(GError) erro = nullptr;
    barramento.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &erro));
    if (!barramento) return falha(erro ? texto_do_erro(erro) : "sem barramento de sessão");
    sinal_acao = g_dbus_connection_signal_subscribe(
        barramento.get(), servidor, servidor, "ActionInvoked", caminho, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* p, gpointer d) {
          auto* i = static_cast<Interno*>(d);
          guint32 id = 0;
          const gchar* acao = nullptr;
          // The & borrows the string from p instead of copying it; it is valid only while p is.
          g_variant_get(p, "(u&s)", &id, &acao);
          auto it = i->conversas.find(id);
          // Ignores ids this object did not record, or has already forgotten, and actions other
          // than the default one.
          if (it == i->conversas.end() || g_strcmp0(acao, acao_padrao) != 0) return;
          // Copied so that the callback's argument stays valid even if the map entry is erased
          // during the call.
          const std::string conversa = it->second;
          if (i->ao_abrir) i->ao_abrir(conversa);
        },
        this, nullptr);
    sinal_fechada = g_dbus_connection_signal_subscribe(
        barramento.get(), servidor, servidor, "NotificationClosed", caminho, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* p, gpointer d) {
          guint32 id = 0, motivo = 0;
          g_variant_get(p, "(uu)", &id, &motivo);
          // Keeps the map from growing with every notification shown.
          static_cast<Interno*>(d)->conversas.erase(id);
        },
        this, nullptr);
    return feito();
  }

  void pedir_capacidades() {
    capacidades = Capacidades::pedindo;
    // A C callback carries only one pointer, so the shared_ptr itself goes on the heap; the
    // reply's unique_ptr deletes it on either outcome.
    auto* eu = new std::shared_ptr<Interno>(shared_from_this());
    g_dbus_connection_call(
        barramento.get(), servidor, caminho, servidor, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
        G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
        +[](GObject* fonte, GAsyncResult* res, gpointer d) {
          std::unique_ptr<std::shared_ptr<Interno>> eu(static_cast<std::shared_ptr<Interno>*>(d));
          Interno& i = **eu;
          g_autoptr(GError) erro = nullptr;
          g_autoptr(GVariant) r = g_dbus_connection_call_finish(G_DBUS_CONNECTION(fonte), res, &erro);
          // Taken out of the state before any callback runs, since a pronto may call mostrar() and
          // append to the queue while this list is being walked.
          auto pendentes = std::move(i.pendentes);
          i.pendentes.clear();
          if (!r) {
            // No server (or it failed): these fail; the next notification asks again.
            i.capacidades = Capacidades::desconhecidas;
            const std::string texto = texto_do_erro(erro);
            for (auto& p : pendentes)
              if (p.pronto) p.pronto(falha(texto));
            return;
          }
          // Only the array is freed here; its strings belong to r.
          g_autofree const gchar** lista = nullptr;
          g_variant_get(r, "(^a&s)", &lista);
          // Cleared first, because the answer may come from another server than last time.
          i.marcacao = false;
          for (const gchar** c = lista; c && *c; ++c)
            if (g_strcmp0(*c, "body-markup") == 0) i.marcacao = true;
          i.capacidades = Capacidades::conhecidas;
          for (auto& p : pendentes) i.enviar(std::move(p));
        },
        eu);
  }

  // Expects a connection and known capabilities, as marcacao decides how the texts are escaped.
  void enviar(Pendente p) {
    GVariantBuilder acoes;
    g_variant_builder_init(&acoes, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&acoes, "s", acao_padrao);
    g_variant_builder_add(&acoes, "s", "Abrir");
    GVariantBuilder dicas;
    g_variant_builder_init(&dicas, G_VARIANT_TYPE("a{sv}"));
    if (!aparencia.entrada.empty())
      g_variant_builder_add(&dicas, "{sv}", "desktop-entry", g_variant_new_string(aparencia.entrada.c_str()));
    if (imagem) g_variant_builder_add(&dicas, "{sv}", "image-data", imagem_em_variante(imagem.get()));
    g_variant_builder_add(&dicas, "{sv}", "category", g_variant_new_string("im.received"));
    const std::string titulo = texto_para_o_servidor(p.titulo, marcacao);
    const std::string corpo = texto_para_o_servidor(p.corpo, marcacao);
    // The 0 asks for a new notification instead of replacing one, and -1 leaves the expiry to the
    // server. The call takes over the floating args, so nothing is released here.
    GVariant* args = g_variant_new("(susssasa{sv}i)", aparencia.nome_do_app.c_str(), 0u, aparencia.icone.c_str(),
                                   titulo.c_str(), corpo.c_str(), &acoes, &dicas, -1);

    // What the reply needs once p is gone: the state, the conversation to record and the callback
    // to answer.
    struct Envio {
      std::shared_ptr<Interno> eu;
      std::string conversa;
      std::function<void(Feito)> pronto;
    };
    auto* envio = new Envio{shared_from_this(), std::move(p.conversa), std::move(p.pronto)};
    g_dbus_connection_call(
        barramento.get(), servidor, caminho, servidor, "Notify", args, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        10000, nullptr,
        +[](GObject* fonte, GAsyncResult* res, gpointer d) {
          std::unique_ptr<Envio> envio(static_cast<Envio*>(d));
          g_autoptr(GError) erro = nullptr;
          g_autoptr(GVariant) r = g_dbus_connection_call_finish(G_DBUS_CONNECTION(fonte), res, &erro);
          if (!r) {
            envio->eu->capacidades = Capacidades::desconhecidas;  // perhaps another server next time
            if (envio->pronto) envio->pronto(falha(texto_do_erro(erro)));
            return;
          }
          guint32 id = 0;
          g_variant_get(r, "(u)", &id);
          // Assignment rather than insertion, so an id the server uses again points to the newest
          // conversation.
          envio->eu->conversas[id] = envio->conversa;
          if (envio->pronto) envio->pronto(feito());
        },
        envio);
  }
};

Notificacoes::Notificacoes(Aparencia aparencia, std::function<void(const std::string&)> ao_abrir)
    : i_(std::make_shared<Interno>()) {
  i_->imagem = posse::referenciar(aparencia.imagem);
  // The picture is kept in imagem alone; the stored aparencia must not carry a second pointer to
  // it.
  aparencia.imagem = nullptr;
  i_->aparencia = std::move(aparencia);
  i_->ao_abrir = std::move(ao_abrir);
}

Notificacoes::~Notificacoes() {
  // Calls in flight keep the state alive, but nothing may reach the owner any more.
  i_->ao_abrir = nullptr;
}

void Notificacoes::mostrar(const std::string& titulo, const std::string& corpo, const std::string& conversa,
                           std::function<void(Feito)> pronto) {
  // On this path pronto runs before mostrar() returns; otherwise it runs later, from a D-Bus
  // reply.
  if (auto r = i_->conectar(); !r) {
    if (pronto) pronto(r);
    return;
  }
  Interno::Pendente p{titulo, corpo, conversa, std::move(pronto)};
  if (i_->capacidades == Interno::Capacidades::conhecidas) {
    i_->enviar(std::move(p));
    return;
  }
  i_->pendentes.push_back(std::move(p));
  // While an answer is pending the notification only joins the queue, so a burst causes a single
  // question.
  if (i_->capacidades == Interno::Capacidades::desconhecidas) i_->pedir_capacidades();
}

}  // namespace quorla::plataforma
