/*
 * Answers as the tray watcher on the session bus, so that code under test can register its items
 * with it. ligar() exports an object described by the embedded XML and then takes the watcher's
 * name; registrations land in `registrados`, which the property getter reads back. chamar() and
 * tem_dono() go the other way and call other objects over the same connection. Handlers and
 * replies are dispatched from the default main context, so nothing arrives unless the test
 * iterates it, as esperar_ate does. ligar() must succeed before an item can register, while the
 * outgoing calls need only the connection.
 */
#include "observador_de_teste.h"

#include "laco_glib.h"

namespace quorla::testes {
namespace {
// GDBus checks incoming calls against this description before the handler runs, which is why the
// handler can unpack its arguments without testing their type.
constexpr const char* xml = R"xml(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)xml";
}

ObservadorDeTeste::ObservadorDeTeste() : conexao_(nova_conexao_de_sessao()) {}

// The name and the object are given up while the connection still exists. The guards cover steps
// that were never reached, such as a ligar() that was not called.
ObservadorDeTeste::~ObservadorDeTeste() {
  if (dono_) g_bus_unown_name(dono_);
  if (registro_) g_dbus_connection_unregister_object(conexao_, registro_);
  if (info_) g_dbus_node_info_unref(info_);
  if (conexao_) {
    g_dbus_connection_close_sync(conexao_, nullptr, nullptr);
    g_object_unref(conexao_);
  }
}

bool ObservadorDeTeste::ligar() {
  if (!conexao_) return false;
  info_ = g_dbus_node_info_new_for_xml(xml, nullptr);
  // GDBus takes plain function pointers, so the lambdas capture nothing and get the object back
  // through `eu`.
  static const GDBusInterfaceVTable tabela = {
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* metodo, GVariant* args,
         GDBusMethodInvocation* chamada, gpointer eu) {
        if (g_strcmp0(metodo, "RegisterStatusNotifierItem") == 0) {
          const gchar* s = nullptr;
          // "&s" borrows the text from `args`; emplace_back makes the copy that outlives the call.
          g_variant_get(args, "(&s)", &s);
          static_cast<ObservadorDeTeste*>(eu)->registrados.emplace_back(s);
        }
        // Each call gets an empty reply, host registrations included, so that no caller is left
        // waiting for one.
        g_dbus_method_invocation_return_value(chamada, nullptr);
      },
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* nome, GError**,
         gpointer eu) -> GVariant* {
        if (g_strcmp0(nome, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
        if (g_strcmp0(nome, "ProtocolVersion") == 0) return g_variant_new_int32(0);
        GVariantBuilder b;
        // Only the item list reaches this point. Naming the type up front makes an empty list a
        // valid value too.
        g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
        for (const auto& s : static_cast<ObservadorDeTeste*>(eu)->registrados) g_variant_builder_add(&b, "s", s.c_str());
        return g_variant_builder_end(&b);
      },
      nullptr,
      {}};
  registro_ = g_dbus_connection_register_object(conexao_, "/StatusNotifierWatcher", info_->interfaces[0], &tabela,
                                                this, nullptr, nullptr);
  dono_ = g_bus_own_name_on_connection(
      conexao_, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, gpointer eu) { static_cast<ObservadorDeTeste*>(eu)->adquirido_ = true; },
      nullptr, this, nullptr);
  // The name is granted through a callback on the main loop, so the loop has to run here; the
  // answer is false if it is not owned within five seconds.
  return esperar_ate([this] { return adquirido_; });
}

GVariant* ObservadorDeTeste::chamar(const std::string& destino, const char* caminho, const char* interface,
                                    const char* metodo, GVariant* argumentos) {
  // Lives on the stack while the callback writes to it. The call itself times out after 5 s and
  // the wait lasts up to 10 s, so the callback comes before this goes out of scope.
  struct Espera {
    bool pronto = false;
    GVariant* resultado = nullptr;
    std::string erro;
  } espera;
  g_dbus_connection_call(
      conexao_, destino.c_str(), caminho, interface, metodo, argumentos, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr,
      +[](GObject* origem, GAsyncResult* r, gpointer dados) {
        auto* e = static_cast<Espera*>(dados);
        GError* erro = nullptr;
        e->resultado = g_dbus_connection_call_finish(G_DBUS_CONNECTION(origem), r, &erro);
        if (erro) {
          e->erro = erro->message;
          g_error_free(erro);
        }
        e->pronto = true;
      },
      &espera);
  esperar_ate([&] { return espera.pronto; }, std::chrono::milliseconds(10000));
  ultimo_erro = espera.erro;
  // The caller owns the returned value and must unref it, as tem_dono does.
  return espera.resultado;
}

bool ObservadorDeTeste::tem_dono(const std::string& nome) {
  GVariant* r = chamar("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                       g_variant_new("(s)", nome.c_str()));
  // A failed call counts as "no owner"; `ultimo_erro` tells the two apart.
  if (!r) return false;
  gboolean tem = FALSE;
  g_variant_get(r, "(b)", &tem);
  g_variant_unref(r);
  return tem;
}

}  // namespace quorla::testes
