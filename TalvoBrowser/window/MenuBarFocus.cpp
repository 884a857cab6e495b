#include "window/MenuBarFocus.h"

bool keysRestOnMenuBar(GtkWidget* focus) {
  // An open menu is a popover inside its item: keys inside it belong to the menu.
  for (GtkWidget* widget = focus; widget; widget = gtk_widget_get_parent(widget)) {
    if (GTK_IS_POPOVER(widget)) return false;
    if (GTK_IS_POPOVER_MENU_BAR(widget)) return true;
  }
  return false;
}
