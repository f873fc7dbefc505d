/*
 * Trims a context menu in place, by a list of allowed stock actions. One pass over the items
 * collects what must go, both refused entries and the separators they leave useless, and a second
 * loop removes it, because removing an item during the walk would free the list node being
 * visited. The caller learns whether any item remains.
 */
#include "plataforma/gtk/menu_de_contexto.h"

#include <vector>

namespace quorla::plataforma::gtk {
namespace {

bool permitida(WebKitContextMenuAction a) {
  switch (a) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
      return true;
    // Entries with no stock action of their own land here as well, so whatever is not listed above
    // is refused.
    default:
      return false;
  }
}

}  // namespace

bool filtrar_menu_de_contexto(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuItem*> tirar;
  bool anterior_separador = true;  // a separator first in the menu goes
  WebKitContextMenuItem* ultimo_separador = nullptr;
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(l->data);
    if (webkit_context_menu_item_is_separator(item)) {
      if (anterior_separador) tirar.push_back(item);
      else ultimo_separador = item;
      anterior_separador = true;
    } else if (!permitida(webkit_context_menu_item_get_stock_action(item))) {
      // `anterior_separador` stays as it was, so separators around a removed entry count as
      // doubled: Copy, separator, Reload, separator, Paste becomes Copy, separator, Paste.
      tirar.push_back(item);
    } else {
      anterior_separador = false;
      ultimo_separador = nullptr;
    }
  }
  // Still set only when no kept entry followed that separator, which is not yet in `tirar`, so
  // nothing is removed twice.
  if (ultimo_separador) tirar.push_back(ultimo_separador);  // a separator last in the menu goes
  for (auto* item : tirar) webkit_context_menu_remove(menu, item);
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace quorla::plataforma::gtk
