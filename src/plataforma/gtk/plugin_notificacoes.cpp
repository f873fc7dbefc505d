// Desktop notifications for the page, sent through the GTK application (no permission is needed on the
// Linux desktop, so it is always granted).
#include "plataforma/gtk/shell_gtk.h"

namespace quorla::plataforma::plugins {

Plugin notificacoes() {
  return {"notificacao", [](Shell& s) -> Feito {
            auto concedida = [](const Json&, RespostaDoShell r) { r(Json(true)); };
            s.registrar_operacao("notificacao", "permissao_concedida", concedida);
            s.registrar_operacao("notificacao", "permitido", concedida);
            s.registrar_operacao("notificacao", "pedir_permissao", [](const Json&, RespostaDoShell r) { r(Json("granted")); });
            s.registrar_operacao("notificacao", "notificar", [&s](const Json& a, RespostaDoShell r) {
              std::string titulo = a.value("titulo", Json("")).is_string() ? a["titulo"].get<std::string>() : "";
              std::string corpo = a.value("corpo", Json("")).is_string() ? a["corpo"].get<std::string>() : "";
              posse::Objeto<GNotification> n(g_notification_new(titulo.empty() ? s.contexto().produto.c_str() : titulo.c_str()));
              if (!corpo.empty()) g_notification_set_body(n.get(), corpo.c_str());
              // A click on the notification activates the application, which shows the window.
              g_application_send_notification(g_application_get_default(), nullptr, n.get());
              r(Json(nullptr));
            });
            return feito();
          }};
}

}  // namespace quorla::plataforma::plugins
