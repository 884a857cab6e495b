#pragma once
// What still listens on a text field: the window keeps its focused field
// until it moves the focus, so a view that has gone must have left no handler
// on it.
#include <gtk/gtk.h>

#include <cstddef>

namespace testsupport {

// Handlers on the field's own text and on its focus and key controllers.
inline std::size_t fieldHandlers(GtkWidget* field) {
  const auto pending = [](gpointer instance, const char* name) -> std::size_t {
    return g_signal_has_handler_pending(instance, g_signal_lookup(name, G_OBJECT_TYPE(instance)), 0, FALSE) ? 1 : 0;
  };
  std::size_t count = pending(field, "changed");
  GListModel* controllers = gtk_widget_observe_controllers(field);
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_EVENT_CONTROLLER_FOCUS(object)) count += pending(object, "enter") + pending(object, "leave");
    if (GTK_IS_EVENT_CONTROLLER_KEY(object)) count += pending(object, "key-pressed");
    g_object_unref(object);
  }
  g_object_unref(controllers);
  return count;
}

} // namespace testsupport
