#include "plataforma/gtk/anunciador.h"

#include <string_view>

namespace quorla::plataforma {

namespace {

// A label stays long enough for a screen reader to read its name after the event, then goes.
constexpr guint kVidaDoRotuloMs = 15000;
constexpr std::size_t kMaximoDeBytes = 600;

std::string_view cortar(std::string_view texto) {
  if (texto.size() <= kMaximoDeBytes) return texto;
  std::size_t fim = kMaximoDeBytes;
  while (fim > 0 && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) --fim;  // not inside a sequence
  return texto.substr(0, fim);
}

}  // namespace

void Anunciador::anunciar(const std::string& texto) {
  std::string_view t = cortar(texto);
  if (t.find_first_not_of(" \t\r\n") == std::string_view::npos) return;
  std::string proprio(t);
  if (!g_utf8_validate(proprio.c_str(), static_cast<gssize>(proprio.size()), nullptr)) return;

  // A new label each time: a screen reader drops a second "showing" event from an object it just saw hide.
  GtkWidget* rotulo = gtk_label_new(proprio.c_str());
  gtk_widget_set_opacity(rotulo, 0.0);
  gtk_widget_set_halign(rotulo, GTK_ALIGN_START);
  gtk_widget_set_valign(rotulo, GTK_ALIGN_START);
  gtk_widget_set_size_request(rotulo, 1, 1);
  AtkObject* acessivel = gtk_widget_get_accessible(rotulo);
  atk_object_set_role(acessivel, ATK_ROLE_NOTIFICATION);
  atk_object_set_name(acessivel, proprio.c_str());
  gtk_overlay_add_overlay(sobreposicao_, rotulo);
  gtk_overlay_set_overlay_pass_through(sobreposicao_, rotulo, TRUE);
  gtk_widget_show(rotulo);

  // The overlay holds the label; the timer holds a weak pointer, so a window destroyed first leaves it nothing.
  auto* fraco = g_new0(GtkWidget*, 1);
  *fraco = rotulo;
  g_object_add_weak_pointer(G_OBJECT(rotulo), reinterpret_cast<gpointer*>(fraco));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, kVidaDoRotuloMs,
      +[](gpointer p) -> gboolean {
        auto* w = static_cast<GtkWidget**>(p);
        if (*w) {
          g_object_remove_weak_pointer(G_OBJECT(*w), reinterpret_cast<gpointer*>(w));
          gtk_widget_destroy(*w);
          *w = nullptr;
        }
        return G_SOURCE_REMOVE;
      },
      fraco,
      +[](gpointer p) {
        auto* w = static_cast<GtkWidget**>(p);
        if (*w) g_object_remove_weak_pointer(G_OBJECT(*w), reinterpret_cast<gpointer*>(w));
        g_free(w);
      });
}

}  // namespace quorla::plataforma
