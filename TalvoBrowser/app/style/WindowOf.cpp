#include "app/style/WindowOf.h"

Gtk::Window* windowOf(const Gtk::Widget& widget) {
  auto* root = gtk_widget_get_root(const_cast<GtkWidget*>(widget.gobj()));
  // The root of a widget can also be a drag icon.
  return root && GTK_IS_WINDOW(root) ? Glib::wrap(GTK_WINDOW(root)) : nullptr;
}

Gtk::ApplicationWindow* applicationWindowOf(Gtk::Window* window) {
  return window && GTK_IS_APPLICATION_WINDOW(window->gobj()) ? Glib::wrap(GTK_APPLICATION_WINDOW(window->gobj()))
                                                             : nullptr;
}
