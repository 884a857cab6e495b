#pragma once
// Presses as a pointer would make them, without a pointer: through the
// widget's own click gestures.
#include <gtkmm.h>

#include "support/MainLoopWait.h"

// A single press at (x, y) on every click gesture of the widget, then the
// main loop runs what the press queued (a dismissal is often deferred to an
// idle callback) and gives later effects a short grace.
inline void pressAt(Gtk::Widget& widget, double x, double y) {
  GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_GESTURE_CLICK(object)) g_signal_emit_by_name(object, "pressed", 1, x, y);
    g_object_unref(object);
  }
  g_object_unref(controllers);
  testsupport::runQueuedWork();
  testsupport::spinFor(std::chrono::milliseconds(50));
}

// A key press through the widget's own key controllers, as the keyboard
// reaches a focused widget; true when one of them handled it.
inline bool pressKeyOn(Gtk::Widget& widget, guint key) {
  bool handled = false;
  GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_EVENT_CONTROLLER_KEY(object)) {
      gboolean done = FALSE;
      g_signal_emit_by_name(object, "key-pressed", key, 0u, GdkModifierType(0), &done);
      handled = handled || done;
    }
    g_object_unref(object);
  }
  g_object_unref(controllers);
  return handled;
}
