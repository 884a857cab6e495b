#pragma once
// Runs the shortcut that a widget's own shortcut controllers bind to a key
// ("Escape", "Return"), as a key press would. False when none is bound.
#include <gtkmm.h>

#include <string>

inline bool activateShortcut(Gtk::Widget& widget, const std::string& key) {
  bool found = false;
  GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_SHORTCUT_CONTROLLER(object)) {
      auto* shortcuts = G_LIST_MODEL(object);
      for (guint j = 0; j < g_list_model_get_n_items(shortcuts); ++j) {
        auto* shortcut = GTK_SHORTCUT(g_list_model_get_item(shortcuts, j));
        gchar* trigger = gtk_shortcut_trigger_to_string(gtk_shortcut_get_trigger(shortcut));
        if (key == trigger) {
          found = true;
          gtk_shortcut_action_activate(gtk_shortcut_get_action(shortcut), GTK_SHORTCUT_ACTION_EXCLUSIVE, widget.gobj(),
                                       nullptr);
        }
        g_free(trigger);
        g_object_unref(shortcut);
      }
    }
    g_object_unref(object);
  }
  g_object_unref(controllers);
  return found;
}

// What a click on the button does.
inline void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }
// A switch toggled as a click, the space key or an assistive technology toggles it. Without
// animations GTK toggles at once, as it does at the end of the knob's slide.
inline void click(Gtk::Switch& toggle) {
  auto settings = Gtk::Settings::get_default();
  const bool animations = settings->property_gtk_enable_animations().get_value();
  settings->property_gtk_enable_animations() = false;
  gtk_widget_activate(GTK_WIDGET(toggle.gobj()));
  settings->property_gtk_enable_animations() = animations;
}
