// Dialogs for the page: the message box (also behind its confirmations) and the file-open and save dialogs.
#include "plataforma/gtk/shell_gtk.h"

namespace quorla::plataforma::plugins {
namespace {

// Expects an array of objects with "nome" (text) and "extensoes" (array of texts). Malformed
// entries are skipped one by one, and anything but an array leaves the dialog unfiltered.
void aplicar_filtros(GtkFileChooser* seletor, const Json& filtros) {
  if (!filtros.is_array()) return;
  for (const auto& f : filtros) {
    // These checks must come before the `f["nome"]` and `f["extensoes"]` below: on a const Json,
    // `[]` with a missing key is undefined behaviour.
    if (!f.is_object() || !f.value("nome", Json()).is_string() || !f.value("extensoes", Json()).is_array()) continue;
    GtkFileFilter* filtro = gtk_file_filter_new();
    gtk_file_filter_set_name(filtro, f["nome"].get<std::string>().c_str());
    for (const auto& e : f["extensoes"]) {
      if (!e.is_string()) continue;
      // Extensions match in either case ("JPG" as well as "jpg").
      std::string padrao = "*.";
      // "jpg" becomes "*.[jJ][pP][gG]" and "7z" becomes "*.7[zZ]". Only ASCII letters get a
      // bracket pair; digits, dots and the bytes of UTF-8 sequences are copied unchanged.
      for (char c : e.get<std::string>()) {
        if (g_ascii_isalpha(c)) {
          padrao += '[';
          padrao += g_ascii_tolower(c);
          padrao += g_ascii_toupper(c);
          padrao += ']';
        } else {
          padrao += c;
        }
      }
      gtk_file_filter_add_pattern(filtro, padrao.c_str());
    }
    gtk_file_chooser_add_filter(seletor, filtro);  // takes the floating reference
  }
}

// One native file dialog whose answer is given once, when it closes.
void executar_seletor(GtkFileChooserNative* seletor, std::function<void(gint, GtkFileChooser*)> ao_responder) {
  // Ownership passes to the signal handler, which frees it when the dialog answers.
  auto* cb = std::make_unique<std::function<void(gint, GtkFileChooser*)>>(std::move(ao_responder)).release();
  g_signal_connect(seletor, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint r, gpointer p) {
                     std::unique_ptr<std::function<void(gint, GtkFileChooser*)>> f(
                         static_cast<std::function<void(gint, GtkFileChooser*)>*>(p));
                     (*f)(r, GTK_FILE_CHOOSER(d));
                     // GTK does not own a native dialog, so this drops the creator's reference. It
                     // comes after the callback, which still reads the chosen names from the
                     // dialog.
                     g_object_unref(d);
                   }),
                   cb);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(seletor), TRUE);
  // Returns at once; the answer comes later from the main loop, so the callback must own what it
  // uses or refer to something that outlives the dialog.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(seletor));
}

}  // namespace

// The three operations answer from their "response" handlers, after the operation itself has
// returned. "mensagem" answers a boolean, "abrir" an array of paths, "salvar" one path or null.
Plugin dialogos() {
  return {"dialogo", [](Shell& s) -> Feito {
            s.registrar_operacao("dialogo", "mensagem", [&s](const Json& a, RespostaDoShell r) {
              // Reading with a Json default keeps a value of another type from throwing; a missing
              // or non-text value becomes an empty text.
              std::string mensagem = a.value("mensagem", Json("")).is_string() ? a["mensagem"].get<std::string>() : "";
              std::string titulo = a.value("titulo", Json("")).is_string() ? a["titulo"].get<std::string>() : "";
              bool perguntar = a.value("botoes", Json("")) == "ok_cancelar";
              // The message is passed as an argument to "%s", so a "%" in it is shown and not read
              // as a format.
              GtkWidget* d = gtk_message_dialog_new(s.janela(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                                    perguntar ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                                    perguntar ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
                                                    mensagem.c_str());
              gtk_window_set_title(GTK_WINDOW(d), titulo.c_str());
              auto* cb = std::make_unique<RespostaDoShell>(std::move(r)).release();  // freed on response
              // Only the OK button answers true. Cancel, Escape and closing the window arrive as
              // other response codes and answer false, even when OK is the sole button.
              g_signal_connect(d, "response", G_CALLBACK(+[](GtkDialog* d, gint resposta, gpointer p) {
                                 std::unique_ptr<RespostaDoShell> f(static_cast<RespostaDoShell*>(p));
                                 gtk_widget_destroy(GTK_WIDGET(d));
                                 (*f)(Json(resposta == GTK_RESPONSE_OK));
                               }),
                               cb);
              gtk_widget_show(d);
            });
            s.registrar_operacao("dialogo", "abrir", [&s](const Json& a, RespostaDoShell r) {
              GtkFileChooserNative* seletor = gtk_file_chooser_native_new(
                  nullptr, s.janela(), GTK_FILE_CHOOSER_ACTION_OPEN, "_Abrir", "_Cancelar");
              gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(seletor), a.value("multiplos", false));
              aplicar_filtros(GTK_FILE_CHOOSER(seletor), a.value("filtros", Json::array()));
              executar_seletor(seletor, [r, &s](gint resposta, GtkFileChooser* fc) {
                // Cancelling answers an empty array, not null.
                Json caminhos = Json::array();
                if (resposta == GTK_RESPONSE_ACCEPT) {
                  GSList* lista = gtk_file_chooser_get_filenames(fc);
                  for (GSList* l = lista; l; l = l->next) {
                    // Each path is registered with the shell before the page receives any of them.
                    s.registrar_escolha(static_cast<char*>(l->data));
                    caminhos.push_back(static_cast<char*>(l->data));
                    // The caller owns both the strings and the list: each string is freed once the
                    // JSON has its copy, and the nodes after the loop, which still needs
                    // `l->next`.
                    g_free(l->data);
                  }
                  g_slist_free(lista);
                }
                r(caminhos);
              });
            });
            s.registrar_operacao("dialogo", "salvar", [&s](const Json& a, RespostaDoShell r) {
              GtkFileChooserNative* seletor = gtk_file_chooser_native_new(
                  nullptr, s.janela(), GTK_FILE_CHOOSER_ACTION_SAVE, "_Salvar", "_Cancelar");
              // GTK itself asks before an existing file is accepted, so an accepted name already
              // has the user's consent to overwrite.
              gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(seletor), TRUE);
              if (a.value("nomePadrao", Json()).is_string())
                gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(seletor), a["nomePadrao"].get<std::string>().c_str());
              aplicar_filtros(GTK_FILE_CHOOSER(seletor), a.value("filtros", Json::array()));
              executar_seletor(seletor, [r](gint resposta, GtkFileChooser* fc) {
                if (resposta != GTK_RESPONSE_ACCEPT) return r(Json(nullptr));
                // The name is a new allocation that `nome` frees. It is null when the choice has
                // no local path, and the page then gets null, as on cancel.
                posse::Texto nome(gtk_file_chooser_get_filename(fc));
                r(nome ? Json(nome.get()) : Json(nullptr));
              });
            });
            return feito();
          }};
}

}  // namespace quorla::plataforma::plugins
