#pragma once
// Finds a control by its widget name (the accessibility identifier views set
// with gtk_widget_set_name), so tests need no getters into a view's children.
#include <gtkmm.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace testsupport {

// `root` itself or its first descendant, depth-first, whose widget name is
// `name`; nullptr when there is none.
inline GtkWidget* findWidget(GtkWidget* root, std::string_view name) {
  if (!root) return nullptr;
  if (const char* own = gtk_widget_get_name(root); own && name == own) return root;
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = findWidget(child, name)) return found;
  }
  return nullptr;
}

inline Gtk::Widget* findWidget(Gtk::Widget& root, std::string_view name) {
  GtkWidget* found = findWidget(root.gobj(), name);
  return found ? Glib::wrap(found) : nullptr;
}

// The control named `name` under `root` as a T. Throws when there is none or
// it is of another kind, so a renamed control fails its test instead of
// crashing the suite.
template <class T>
T& namedWidget(Gtk::Widget& root, std::string_view name) {
  if (auto* found = dynamic_cast<T*>(findWidget(root, name))) return *found;
  throw std::runtime_error("no widget named " + std::string(name) + " of the expected kind");
}

inline Gtk::Button& namedButton(Gtk::Widget& root, std::string_view name) {
  return namedWidget<Gtk::Button>(root, name);
}

} // namespace testsupport
