// The "app" scheme (the embedded page) and the "asset" scheme (cached media below the data folder's "midia").
#include <gio/gio.h>

#include <iostream>
#include <system_error>

#include "plataforma/gtk/resposta_de_esquema.h"
#include "plataforma/gtk/shell_gtk.h"

namespace quorla::plataforma {

using gtk::responder_esquema;

// An empty path or "/" becomes the window's page: a `pagina` of "index.html" is looked up as
// "/index.html", so the keys of `arquivos` carry the leading slash. Any other path must match a
// key exactly.
void Shell::servir_app(WebKitURISchemeRequest* pedido) {
  std::string caminho = webkit_uri_scheme_request_get_path(pedido);
  if (caminho.empty() || caminho == "/") caminho = "/" + contexto_.janela.pagina;
  auto it = contexto_.arquivos.find(caminho);
  if (it == contexto_.arquivos.end()) {
    responder_esquema(pedido, 404, {{"Content-Type", "text/plain; charset=utf-8"}}, "não encontrado");
    return;
  }
  // Files are kept compressed and expanded on each request, after the lookup, so an unknown path
  // costs no decompression.
  auto conteudo = descomprimir(*it->second);
  if (!conteudo) {
    std::cerr << conteudo.erro() << std::endl;
    std::abort();  // the executable's own data is broken
  }
  responder_esquema(pedido, 200,
                    {{"Content-Type", it->second->tipo},
                     {"Content-Security-Policy", contexto_.csp},
                     {"X-Content-Type-Options", "nosniff"},
                     {"Cache-Control", "no-cache"}},
                    std::move(*conteudo));
}

namespace {

// Goes by the file name alone: with no data passed, the content is never read. A name that gives
// no MIME type falls back to "application/octet-stream".
std::string tipo_pela_extensao(const std::filesystem::path& p) {
  gboolean incerto = FALSE;
  posse::Texto tipo(g_content_type_guess(p.filename().c_str(), nullptr, 0, &incerto));
  posse::Texto mime(tipo ? g_content_type_get_mime_type(tipo.get()) : nullptr);
  return mime ? mime.get() : "application/octet-stream";
}

}  // namespace

void Shell::servir_asset(WebKitURISchemeRequest* pedido) {
  // The refusals carry the allowed origin too, as a cross-origin fetch without it sees only a
  // network error, not the status.
  const gtk::Cabecalhos cors = {{"Access-Control-Allow-Origin", origem}, {"Content-Type", "text/plain; charset=utf-8"}};
  auto recusar = [&](int status) { responder_esquema(pedido, status, cors, status == 404 ? "não encontrado" : "recusado"); };

  // asset://localhost/<percent-encoded absolute path>
  posse::Texto decodificado(g_uri_unescape_string(webkit_uri_scheme_request_get_path(pedido), nullptr));
  // Null means a malformed escape or an encoded NUL ("%zz", "%00").
  if (!decodificado) return recusar(400);
  std::filesystem::path pedido_caminho(decodificado.get());
  auto base = pasta_base_de_dados();
  if (!base || !pedido_caminho.is_absolute()) return recusar(403);

  // Only what lies below "midia" once symlinks and ".." are resolved.
  std::error_code ec;
  // The root is resolved as well as the file: if the data folder were reached through a symlink,
  // comparing a resolved path with an unresolved one would refuse every file.
  auto raiz = std::filesystem::canonical(*base / "midia", ec);
  if (ec) return recusar(404);
  // `canonical` fails on a path that does not exist, so a missing file ends here as 404.
  auto real = std::filesystem::canonical(pedido_caminho, ec);
  if (ec) return recusar(404);
  // With the root /d/midia, /d/midia/a/b.jpg gives "a/b.jpg" and passes; /d/midia2/x gives
  // "../midia2/x" and is refused, though a plain text prefix test would let it through. The root
  // itself gives ".".
  auto rel = real.lexically_relative(raiz);
  if (rel.empty() || *rel.begin() == ".." || rel == ".") return recusar(403);
  if (!std::filesystem::is_regular_file(real, ec)) return recusar(404);

  posse::Objeto<GFile> arquivo(g_file_new_for_path(real.c_str()));
  GError* e = nullptr;
  posse::Objeto<GFileInputStream> fluxo(g_file_read(arquivo.get(), nullptr, &e));
  posse::Erro erro(e);
  if (!fluxo) return recusar(404);
  auto tamanho = std::filesystem::file_size(real, ec);
  gtk::responder_esquema_com_fluxo(pedido, 200,
                                   {{"Content-Type", tipo_pela_extensao(real)},
                                    {"Access-Control-Allow-Origin", origem},
                                    {"Content-Length", std::to_string(tamanho)}},
                                   G_INPUT_STREAM(fluxo.get()), ec ? -1 : static_cast<gint64>(tamanho));
}

}  // namespace quorla::plataforma
