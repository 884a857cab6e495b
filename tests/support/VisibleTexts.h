#pragma once
// The texts a person sees or hears on a shown screen: the text of mapped
// labels, tooltips, placeholder texts of fields and accessible labels, each
// with the widget that shows it, and the labels of a menu model. For checks
// that every such text came from the string tables.
#include <gtkmm.h>

#include <string>
#include <vector>

#include "palvik/Tooltip.h"

namespace testsupport {

struct VisibleText {
  std::string text;
  std::string where; // widget type and name
};

namespace visibletexts {

inline std::string describe(GtkWidget* widget, const char* what) {
  const char* name = gtk_widget_get_name(widget);
  return std::string(what) + " of " + G_OBJECT_TYPE_NAME(widget) + " \"" + (name ? name : "") + "\"";
}

// GTK 4.8 has no getter for an accessible property: the test API reports the
// value it holds when asked to compare it with one it cannot hold.
inline std::string accessibleLabel(GtkWidget* widget) {
  auto* accessible = GTK_ACCESSIBLE(widget);
  if (!gtk_test_accessible_has_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL)) return {};
  char* value = gtk_test_accessible_check_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL, "\x01");
  std::string text = value ? value : "";
  g_free(value);
  return text;
}

inline bool isHiddenFromAccessibility(GtkWidget* widget) {
  if (!gtk_test_accessible_has_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_HIDDEN)) return false;
  char* mismatch = gtk_test_accessible_check_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_HIDDEN,
                                                   GTK_ACCESSIBLE_TRISTATE_TRUE);
  const bool hidden = !mismatch;
  g_free(mismatch);
  return hidden;
}

inline void add(std::vector<VisibleText>& found, const char* text, GtkWidget* widget, const char* what) {
  if (text && *text) found.push_back({text, describe(widget, what)});
}

inline void walk(GtkWidget* widget, std::vector<VisibleText>& found) {
  if (!gtk_widget_get_mapped(widget)) return;
  const bool heard = !isHiddenFromAccessibility(widget);
  if (GTK_IS_LABEL(widget)) add(found, gtk_label_get_text(GTK_LABEL(widget)), widget, "text");
  add(found, gtk_widget_get_tooltip_text(widget), widget, "tooltip");
  add(found, palvik::tooltipText(*Glib::wrap(widget)).c_str(), widget, "tooltip");
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(widget), "placeholder-text")) {
    char* placeholder = nullptr;
    g_object_get(widget, "placeholder-text", &placeholder, nullptr);
    add(found, placeholder, widget, "placeholder");
    g_free(placeholder);
  }
  if (heard) {
    const std::string label = accessibleLabel(widget);
    add(found, label.c_str(), widget, "accessible label");
  }
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    walk(child, found);
}

inline void walkMenu(GMenuModel* model, const std::string& path, std::vector<VisibleText>& found) {
  for (int item = 0; item < g_menu_model_get_n_items(model); ++item) {
    char* label = nullptr;
    if (g_menu_model_get_item_attribute(model, item, G_MENU_ATTRIBUTE_LABEL, "s", &label)) {
      found.push_back({label, "menu item in " + path});
      g_free(label);
    }
    GMenuLinkIter* links = g_menu_model_iterate_item_links(model, item);
    GMenuModel* linked = nullptr;
    while (g_menu_link_iter_get_next(links, nullptr, &linked)) {
      walkMenu(linked, path + "/" + std::to_string(item), found);
      g_object_unref(linked);
    }
    g_object_unref(links);
  }
}

} // namespace visibletexts

// Every text shown under `root` (mapped widgets only).
inline std::vector<VisibleText> visibleTexts(Gtk::Widget& root) {
  std::vector<VisibleText> found;
  visibletexts::walk(root.gobj(), found);
  return found;
}

// Every item label of a menu model and its submenus and sections.
inline std::vector<VisibleText> menuTexts(const Glib::RefPtr<Gio::MenuModel>& model) {
  std::vector<VisibleText> found;
  visibletexts::walkMenu(model->gobj(), "menu", found);
  return found;
}

} // namespace testsupport
