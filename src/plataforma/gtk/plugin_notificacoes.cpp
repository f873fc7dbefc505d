// Desktop notifications for the page, sent to the desktop's notification server (no permission is needed on
// the Linux desktop, so it is always granted). A click on one shows the window and opens its conversation.
#include "plataforma/gtk/shell_gtk.h"
#include "plataforma/linux/notificacoes.h"

namespace quorla::plataforma::plugins {
namespace {

// The application's icon at a size notification servers draw well (the smallest one of 64 px or more).
posse::Objeto<GdkPixbuf> imagem_do_app(const std::vector<std::string_view>& icones) {
  posse::Objeto<GdkPixbuf> escolhida;
  for (std::string_view png : icones) {
    g_autoptr(GdkPixbufLoader) leitor = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!leitor || !gdk_pixbuf_loader_write(leitor, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) ||
        !gdk_pixbuf_loader_close(leitor, nullptr))
      continue;
    GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(leitor);
    if (!p || gdk_pixbuf_get_width(p) < 64) continue;
    if (!escolhida || gdk_pixbuf_get_width(p) < gdk_pixbuf_get_width(escolhida.get())) escolhida = posse::referenciar(p);
  }
  return escolhida;
}

std::string texto_de(const Json& a, const char* chave) {
  return a.contains(chave) && a[chave].is_string() ? a[chave].get<std::string>() : std::string();
}

}  // namespace

Plugin notificacoes() {
  return {"notificacao", [](Shell& s) -> Feito {
            auto imagem = imagem_do_app(s.contexto().icones);
            auto notificacoes = std::make_shared<Notificacoes>(
                Notificacoes::Aparencia{s.contexto().produto, s.contexto().identificador, s.contexto().identificador,
                                        imagem.get()},
                [&s](const std::string& conversa) {
                  s.mostrar_janela_principal();
                  if (!conversa.empty()) s.avisar_a_pagina("quorla:abrir-conversa", Json(conversa));
                });
            s.guardar(notificacoes);
            auto concedida = [](const Json&, RespostaDoShell r) { r(Json(true)); };
            s.registrar_operacao("notificacao", "permissao_concedida", concedida);
            s.registrar_operacao("notificacao", "permitido", concedida);
            s.registrar_operacao("notificacao", "pedir_permissao", [](const Json&, RespostaDoShell r) { r(Json("granted")); });
            s.registrar_operacao("notificacao", "notificar", [&s, notificacoes](const Json& a, RespostaDoShell r) {
              std::string titulo = texto_de(a, "titulo");
              if (titulo.empty()) titulo = s.contexto().produto;
              notificacoes->mostrar(titulo, texto_de(a, "corpo"), texto_de(a, "conversa"), [r](Feito f) {
                if (!f) return r(f.falha());
                r(Json(nullptr));
              });
            });
            return feito();
          }};
}

}  // namespace quorla::plataforma::plugins
