// Desktop notifications through the freedesktop notification server (org.freedesktop.Notifications on the
// session bus), spoken to directly rather than through GNotification, which gives no say over the markup,
// the icon or what a click does:
// - the summary and body are escaped when the server announces "body-markup" (its GetCapabilities), so a
//   message's "<", "&" or tags show as typed and a sender cannot style or hide text;
// - the application's icon goes as the icon name (the installed theme's), as the "image-data" picture for a
//   program that is not installed, and as the "desktop-entry" hint;
// - each notification carries the "default" action; when the server reports it invoked (a click), the
//   conversation the notification was about is handed to `ao_abrir`.
//
// Threading: main thread only; `ao_abrir` runs on the main thread. Lifetime: the object must outlive the main
// loop's last dispatch to it (the shell keeps it until exit).
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <functional>
#include <memory>
#include <string>

#include "base/resultado.h"

namespace quorla::plataforma {

class Notificacoes {
 public:
  struct Aparencia {
    std::string nome_do_app;  // app_name
    std::string icone;        // app_icon: a theme icon name
    std::string entrada;      // the desktop entry's name without ".desktop"
    GdkPixbuf* imagem = nullptr;  // the picture sent as "image-data" (a reference is taken); may be null
  };
  Notificacoes(Aparencia aparencia, std::function<void(const std::string& conversa)> ao_abrir);
  ~Notificacoes();
  Notificacoes(const Notificacoes&) = delete;
  Notificacoes& operator=(const Notificacoes&) = delete;

  // Sends one notification; `pronto` gets the server's failure in its own words (no bus, no server).
  // `conversa` may be empty: a click then opens nothing but still reaches `ao_abrir` with "".
  void mostrar(const std::string& titulo, const std::string& corpo, const std::string& conversa,
               std::function<void(Feito)> pronto);

  struct Interno;

 private:
  std::shared_ptr<Interno> i_;
};

// The text as sent to a server that renders markup (escaped) or not (unchanged).
std::string texto_para_o_servidor(const std::string& texto, bool marcacao);

}  // namespace quorla::plataforma
