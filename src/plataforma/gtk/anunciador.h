// Spoken announcements that leave the keyboard focus where it is. The page's live regions are not presented by
// every screen reader on this desktop, so the shell raises each announcement itself: a fresh, invisible label
// with the accessible role of a notification is shown over the web view, which screen readers speak (and keep
// in their notification history) without moving their focus. Main thread only; the labels belong to the
// overlay, which belongs to the window.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace quorla::plataforma {

class Anunciador {
 public:
  // `sobreposicao`: the overlay holding the web view; it must outlive this object.
  explicit Anunciador(GtkOverlay* sobreposicao) : sobreposicao_(sobreposicao) {}
  Anunciador(const Anunciador&) = delete;
  Anunciador& operator=(const Anunciador&) = delete;

  // Announces `texto` (blank texts are ignored; long ones are cut at a character boundary).
  void anunciar(const std::string& texto);

 private:
  GtkOverlay* sobreposicao_;
};

}  // namespace quorla::plataforma
