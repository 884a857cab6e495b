#pragma once
// Drives a widget's own event controllers as real input would reach them:
// the signals of its gestures, keys and shortcuts, then the main loop.
#include <gtkmm.h>

#include <functional>

#include "support/MainLoopWait.h"

namespace aitasktest {

inline void eachController(Gtk::Widget& widget, GType type, const std::function<void(GObject*)>& action) {
  GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    if (G_TYPE_CHECK_INSTANCE_TYPE(object, type)) action(object);
    g_object_unref(object);
  }
  g_object_unref(controllers);
}

inline void settle() { testsupport::spinFor(std::chrono::milliseconds(30)); }

// A click as the button's own gesture ends it.
inline void click(Gtk::Button& button) {
  g_signal_emit_by_name(button.gobj(), "clicked");
  settle();
}

inline void pressKey(Gtk::Widget& widget, guint key) {
  eachController(widget, GTK_TYPE_EVENT_CONTROLLER_KEY, [key](GObject* controller) {
    gboolean handled = FALSE;
    g_signal_emit_by_name(controller, "key-pressed", key, 0u, GdkModifierType(0), &handled);
  });
  settle();
}

// The window-wide shortcuts a view installs for this key.
inline void triggerShortcut(Gtk::Widget& widget, guint key) {
  eachController(widget, GTK_TYPE_SHORTCUT_CONTROLLER, [&widget, key](GObject* controller) {
    auto* list = G_LIST_MODEL(controller);
    for (guint i = 0; i < g_list_model_get_n_items(list); ++i) {
      auto* shortcut = GTK_SHORTCUT(g_list_model_get_item(list, i));
      auto* trigger = gtk_shortcut_get_trigger(shortcut);
      if (GTK_IS_KEYVAL_TRIGGER(trigger) && gtk_keyval_trigger_get_keyval(GTK_KEYVAL_TRIGGER(trigger)) == key)
        gtk_shortcut_action_activate(gtk_shortcut_get_action(shortcut), GTK_SHORTCUT_ACTION_EXCLUSIVE, widget.gobj(),
                                     nullptr);
      g_object_unref(shortcut);
    }
  });
  settle();
}

inline void drag(Gtk::Widget& widget, double dx, double dy, bool release) {
  eachController(widget, GTK_TYPE_GESTURE_DRAG, [&](GObject* gesture) {
    g_signal_emit_by_name(gesture, "drag-begin", 5.0, 5.0);
    g_signal_emit_by_name(gesture, "drag-update", dx, dy);
    if (release) g_signal_emit_by_name(gesture, "drag-end", dx, dy);
  });
  settle();
}

inline void holdPress(Gtk::Widget& widget) {
  eachController(widget, GTK_TYPE_GESTURE_LONG_PRESS,
                 [](GObject* gesture) { g_signal_emit_by_name(gesture, "pressed", 5.0, 5.0); });
  settle();
}

// A released click at (x, y) on every click gesture of the widget.
inline void clickAt(Gtk::Widget& widget, double x, double y) {
  eachController(widget, GTK_TYPE_GESTURE_CLICK, [x, y](GObject* gesture) {
    g_signal_emit_by_name(gesture, "pressed", 1, x, y);
    g_signal_emit_by_name(gesture, "released", 1, x, y);
  });
  settle();
}

} // namespace aitasktest
