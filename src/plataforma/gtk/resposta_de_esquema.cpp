/*
 * Builds a WebKit response from a status, headers and a body, and finishes the request with it.
 * The string form wraps its body in a memory stream and hands it to the stream form, where the
 * response is made.
 */
#include "plataforma/gtk/resposta_de_esquema.h"

#include "plataforma/linux/posse_glib.h"

namespace quorla::plataforma::gtk {

void responder_esquema_com_fluxo(WebKitURISchemeRequest* pedido, int status, const Cabecalhos& cabecalhos,
                                 GInputStream* fluxo, gint64 tamanho) {
  posse::Objeto<WebKitURISchemeResponse> resposta(webkit_uri_scheme_response_new(fluxo, tamanho));
  webkit_uri_scheme_response_set_status(resposta.get(), status, nullptr);
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Appending keeps repeated header names as separate entries.
  for (const auto& [nome, valor] : cabecalhos) soup_message_headers_append(h, nome.c_str(), valor.c_str());
  webkit_uri_scheme_response_set_http_headers(resposta.get(), h);  // takes ownership of h
  webkit_uri_scheme_request_finish_with_response(pedido, resposta.get());
}

void responder_esquema(WebKitURISchemeRequest* pedido, int status, const Cabecalhos& cabecalhos, std::string corpo) {
  // g_bytes_new copies the text, so the stream may outlive `corpo`.
  posse::Bytes bytes(g_bytes_new(corpo.data(), corpo.size()));
  posse::Objeto<GInputStream> fluxo(g_memory_input_stream_new_from_bytes(bytes.get()));
  responder_esquema_com_fluxo(pedido, status, cabecalhos, fluxo.get(), static_cast<gint64>(corpo.size()));
}

}  // namespace quorla::plataforma::gtk
