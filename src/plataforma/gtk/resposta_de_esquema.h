// Finishing a custom-scheme request with a status, headers and a body (main thread).
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

namespace quorla::plataforma::gtk {

using Cabecalhos = std::vector<std::pair<std::string, std::string>>;

// Answers `pedido` with `corpo`. Content-Type must be among `cabecalhos`: once headers are set, WebKitGTK
// ignores the separate content type.
void responder_esquema(WebKitURISchemeRequest* pedido, int status, const Cabecalhos& cabecalhos, std::string corpo);
// Answers with an input stream of known length (files).
void responder_esquema_com_fluxo(WebKitURISchemeRequest* pedido, int status, const Cabecalhos& cabecalhos,
                                 GInputStream* fluxo, gint64 tamanho);

}  // namespace quorla::plataforma::gtk
