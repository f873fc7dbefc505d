/*
 * Hands files to the desktop's default applications, reveals items in the file manager and strips
 * attachment parameters from mail addresses. Paths become file URIs first, since both GIO's
 * launcher and the FileManager1 bus method take URIs; revealing tries the bus and falls back to
 * opening the parent folder. Errors and strings from GLib go to owning pointers right after the
 * call that makes them, so early returns free them.
 */
#include "plataforma/linux/abridor.h"

#include <gio/gio.h>

#include <string>

#include "plataforma/linux/ambiente_proprio.h"
#include "plataforma/linux/posse_glib.h"

namespace quorla::plataforma {
namespace {

// How long a file manager may take to answer ShowItems (it may be started by the bus first).
constexpr int espera_do_gerenciador_ms = 10000;

struct SoltaErro {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using Erro = std::unique_ptr<GError, SoltaErro>;
struct SoltaTexto {
  void operator()(gchar* t) const { g_free(t); }
};
using Texto = std::unique_ptr<gchar, SoltaTexto>;
struct SoltaVariante {
  void operator()(GVariant* v) const {
    if (v) g_variant_unref(v);
  }
};

// A relative path has no file URI: GLib refuses it and its message becomes the failure.
Resultado<std::string> uri_de(const std::filesystem::path& caminho) {
  GError* e = nullptr;
  Texto uri(g_filename_to_uri(caminho.c_str(), nullptr, &e));
  Erro erro(e);
  if (!uri) return falha(erro ? erro->message : "caminho inválido");
  return std::string(uri.get());
}

Feito abrir_uri(const std::string& uri) {
  GError* e = nullptr;
  // The temporary launch context lives until this call ends; it withholds from the opened program
  // the variables this process set for itself.
  if (!g_app_info_launch_default_for_uri(uri.c_str(), ambiente_proprio::contexto_de_lancamento().get(), &e)) {
    Erro erro(e);
    return falha(erro ? erro->message : "não foi possível abrir");
  }
  return feito();
}

Feito mostrar_itens(const std::string& uri) {
  GError* e = nullptr;
  posse::Objeto<GDBusConnection> sessao(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e));
  Erro erro(e);
  if (!sessao) return falha(erro ? erro->message : "sem sessão D-Bus");
  // The "^as" in the call's format reads strings up to a null pointer, hence the terminator.
  const gchar* uris[] = {uri.c_str(), nullptr};
  GError* e2 = nullptr;
  std::unique_ptr<GVariant, SoltaVariante> resposta(g_dbus_connection_call_sync(
      sessao.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, espera_do_gerenciador_ms,
      nullptr, &e2));
  Erro erro2(e2);
  if (!resposta) return falha(erro2 ? erro2->message : "o gerenciador de arquivos não respondeu");
  return feito();
}

}  // namespace

Feito abrir_arquivo_no_sistema(const std::filesystem::path& arquivo) {
  auto uri = uri_de(arquivo);
  if (!uri) return uri.falha();
  return abrir_uri(*uri);
}

Feito revelar_no_gerenciador(const std::filesystem::path& item) {
  auto uri = uri_de(item);
  if (!uri) return uri.falha();
  if (mostrar_itens(*uri)) return feito();
  // A failed bus call, timeout included, leads here with its text dropped.
  auto pasta = uri_de(item.parent_path());
  if (!pasta) return pasta.falha();
  return abrir_uri(*pasta);
}

// Rebuilds the query one parameter at a time. In "mailto:a@b?attach=/x&subject=oi" the first is
// dropped and the separator stays '?', giving "mailto:a@b?subject=oi".
std::string sem_anexos_de_email(const std::string& url) {
  if (g_ascii_strncasecmp(url.c_str(), "mailto:", 7) != 0) return url;
  auto q = url.find('?');
  if (q == std::string::npos) return url;
  std::string resultado = url.substr(0, q);
  char separador = '?';
  size_t i = q + 1;
  while (i <= url.size()) {
    size_t fim = url.find('&', i);
    if (fim == std::string::npos) fim = url.size();
    std::string par = url.substr(i, fim - i);
    std::string chave = par.substr(0, par.find('='));
    Texto decodificada(g_uri_unescape_string(chave.c_str(), nullptr));
    // Just this copy of the name is decoded and lower-cased, so "%41ttach" matches "attach" while
    // kept parameters retain their encoding; a malformed escape decodes to null and the raw name
    // is compared.
    Texto minuscula(g_ascii_strdown(decodificada ? decodificada.get() : chave.c_str(), -1));
    std::string nome = minuscula ? minuscula.get() : "";
    // Stray spaces around a name still name the parameter for some clients.
    nome.erase(0, nome.find_first_not_of(" \t"));
    nome.erase(nome.find_last_not_of(" \t") + 1);
    if (!par.empty() && nome != "attach" && nome != "attachment") {
      resultado += separador;
      resultado += par;
      separador = '&';
    }
    i = fim + 1;
  }
  return resultado;
}

std::filesystem::path pasta_de_downloads_do_usuario() {
  const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (d != nullptr && *d != '\0') return d;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

}  // namespace quorla::plataforma
