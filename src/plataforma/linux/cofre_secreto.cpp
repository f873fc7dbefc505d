#include "plataforma/linux/cofre_secreto.h"

#include <libsecret/secret.h>

#include <string_view>

namespace quorla::plataforma {
namespace {

const SecretSchema* esquema() {
  static const SecretSchema s = {
      "app.quorla.Cofre",
      SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// The store's message without the D-Bus error name that GDBus puts in front of remote errors.
Falha falha_do_cofre(GError* erro) {
  g_dbus_error_strip_remote_error(erro);
  return falha(erro->message);
}

// Attribute values travel as D-Bus strings, which cannot hold a NUL: such a name would silently select the
// entry named by its first part.
bool nome_representavel(const std::string& nome) { return nome.find('\0') == std::string::npos; }
constexpr const char* texto_nome_invalido = "Nome de entrada com caractere nulo";
constexpr const char* texto_trancado = "o chaveiro continua trancado (o pedido de senha foi cancelado).";

// Whether a matching item exists and is still locked (searched without unlocking, so no prompt comes up).
bool entrada_trancada(const std::string& servico, const std::string& nome) {
  g_autoptr(GError) erro = nullptr;
  GList* itens = secret_password_search_sync(esquema(), SECRET_SEARCH_ALL, nullptr, &erro, "service", servico.c_str(),
                                             "account", nome.c_str(), nullptr);
  bool trancada = false;
  for (GList* l = itens; l; l = l->next) {
    if (SECRET_IS_ITEM(l->data) && secret_item_get_locked(SECRET_ITEM(l->data))) trancada = true;
  }
  g_list_free_full(itens, g_object_unref);
  return trancada;
}

}  // namespace

Resultado<std::optional<std::string>> CofreSecreto::ler(const std::string& nome) const {
  if (!nome_representavel(nome)) return falha(texto_nome_invalido);
  g_autoptr(GError) erro = nullptr;
  SecretValue* valor = secret_password_lookup_binary_sync(esquema(), nullptr, &erro, "service", servico_.c_str(),
                                                           "account", nome.c_str(), nullptr);
  if (erro) return falha_do_cofre(erro);
  if (!valor) {
    // Nothing read may still mean the entry is there, in a keyring whose unlock prompt was dismissed: that is a
    // refusal, not a missing entry (a caller would otherwise start over and write a new one over it).
    if (entrada_trancada(servico_, nome)) return falha(texto_trancado);
    return std::optional<std::string>{};
  }
  gsize tamanho = 0;
  const gchar* bytes = secret_value_get(valor, &tamanho);
  std::string texto(bytes, tamanho);
  secret_value_unref(valor);
  return std::optional<std::string>(std::move(texto));
}

Feito CofreSecreto::gravar(const std::string& nome, const std::string& valor) const {
  if (!nome_representavel(nome)) return falha(texto_nome_invalido);
  g_autoptr(GError) erro = nullptr;
  // Binary form: the value is stored with its exact length, NUL bytes included.
  SecretValue* segredo = secret_value_new(valor.data(), static_cast<gssize>(valor.size()), "text/plain");
  const std::string rotulo = std::string(nome_do_app) + ": " + nome;
  gboolean ok = secret_password_store_binary_sync(esquema(), SECRET_COLLECTION_DEFAULT, rotulo.c_str(), segredo,
                                                  nullptr, &erro, "service", servico_.c_str(), "account",
                                                  nome.c_str(), nullptr);
  secret_value_unref(segredo);
  if (!ok) {
    if (erro) return falha_do_cofre(erro);
    return falha("O cofre recusou gravar a entrada");
  }
  return feito();
}

Feito CofreSecreto::apagar(const std::string& nome) const {
  if (!nome_representavel(nome)) return falha(texto_nome_invalido);
  g_autoptr(GError) erro = nullptr;
  // FALSE without an error means nothing matched: not a failure.
  secret_password_clear_sync(esquema(), nullptr, &erro, "service", servico_.c_str(), "account", nome.c_str(),
                             nullptr);
  if (erro) return falha_do_cofre(erro);
  return feito();
}

}  // namespace quorla::plataforma
