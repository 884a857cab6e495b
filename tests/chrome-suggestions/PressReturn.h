#pragma once
#include <gtk/gtk.h>

namespace suggestiontest {

// Return in an entry: the activation of its inner text widget, as the key gives.
inline void pressReturn(GtkWidget* entry) {
  g_signal_emit_by_name(gtk_editable_get_delegate(GTK_EDITABLE(entry)), "activate");
}

} // namespace suggestiontest
