// The web view's context menu holds only what the page's text needs: copy, paste and the spelling entries.
// WebKit's others fetch and save outside the program's own paths ("Download Linked File"), open windows,
// navigate or reload the page.
#pragma once

#include <webkit2/webkit2.h>

namespace quorla::plataforma::gtk {

// Removes every other entry (and separators left at an end or doubled); true when nothing is left, which is
// the "context-menu" signal's answer for showing no menu.
bool filtrar_menu_de_contexto(WebKitContextMenu* menu);

}  // namespace quorla::plataforma::gtk
