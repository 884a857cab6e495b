#pragma once
// Presses on a panel's dimmed layer as a pointer would: through the layer's
// own click gestures, at a point of the layer.
#include <gtkmm.h>

#include "support/MainLoopWait.h"

// Shows the view in a window of the given size until the layer is laid out.
inline bool showInWindow(Gtk::Window& window, Gtk::Widget& view, Gtk::Widget& layer, int width, int height) {
  window.set_default_size(width, height);
  window.set_child(view);
  window.present();
  return testsupport::spinUntil([&] { return layer.get_width() == width && layer.get_height() == height; });
}

// A single press at (x, y) on every click gesture of the widget, then the
// main loop runs what the press queued.
inline void pressAt(Gtk::Widget& widget, double x, double y) {
  GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_GESTURE_CLICK(object)) g_signal_emit_by_name(object, "pressed", 1, x, y);
    g_object_unref(object);
  }
  g_object_unref(controllers);
  testsupport::spinFor(std::chrono::milliseconds(50));
}
