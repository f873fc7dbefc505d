// The tray icon "principal" on Linux: a StatusNotifierItem of our own on the session bus (object
// /StatusNotifierItem, ItemIsMenu false, left click = Activate) with a dbusmenu menu at /MenuBar, registered
// with org.kde.StatusNotifierWatcher. While no watcher is on the bus (and a GTK display exists), a
// GtkStatusIcon stands in, whose "activate" is the left click and whose "popup-menu" opens the same menu.
// Hidden means: the item's bus name is released (hosts drop it) and the stand-in is invisible.
//
// Threading: main thread only; callbacks run on the main thread (default GLib main context), possibly
// re-entering the shell (e.g. "sair" ends the main loop). Lifetime: the object must outlive the main loop's
// last dispatch to it; destruction withdraws the item, the menu and the stand-in.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/resultado.h"

namespace quorla::plataforma {

class Bandeja {
 public:
  struct Acoes {
    std::function<void()> ao_ativar;                         // left click (released)
    std::function<void(std::string_view id)> ao_item_do_menu;  // "abrir", "sair"
  };

  // The item with the tooltip "Quorla" and the menu "abrir" / separator / "sair", not yet visible. Fails when
  // the embedded image cannot be decoded or the item cannot be exported on the bus.
  static Resultado<std::unique_ptr<Bandeja>> criar(Acoes acoes);
  ~Bandeja();
  Bandeja(const Bandeja&) = delete;
  Bandeja& operator=(const Bandeja&) = delete;

  Feito definir_visivel(bool visivel);
  void definir_dica(const std::string& dica);

  // True when the icon is switched on and something can show it: a StatusNotifierWatcher on the bus or an
  // XEmbed tray on the screen. Without either, a hidden window would be left with no way back to it.
  bool aparece() const;

  // The well-known bus name owned while the item is visible (empty while hidden or without a bus).
  std::string nome_no_barramento() const;

  struct Interno;  // the GLib side

 private:
  explicit Bandeja(std::unique_ptr<Interno> i);
  std::unique_ptr<Interno> i_;
};

}  // namespace quorla::plataforma
