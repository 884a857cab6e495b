#pragma once
// Where the keys rest once a menu of the window's menu bar closes: GTK leaves
// them on the bar's item, where Space and Enter open the menu again.
#include <gtk/gtk.h>

// The widget with the keys is an item of a menu bar, not inside one of its open menus.
bool keysRestOnMenuBar(GtkWidget* focus);
