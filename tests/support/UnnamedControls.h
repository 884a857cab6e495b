#pragma once
// The controls of a shown screen that a screen reader would announce without a
// name: buttons, switches, check boxes, sliders and text fields that are
// mapped and not hidden from assistive technology, yet have no accessible
// label, no labelled-by relation and (buttons) no text of their own.
#include <gtkmm.h>

#include <string>
#include <vector>

namespace testsupport {

namespace unnamed {

inline bool isNamedControlRole(GtkAccessibleRole role) {
  switch (role) {
  case GTK_ACCESSIBLE_ROLE_BUTTON:
  case GTK_ACCESSIBLE_ROLE_CHECKBOX:
  case GTK_ACCESSIBLE_ROLE_SWITCH:
  case GTK_ACCESSIBLE_ROLE_SLIDER:
  case GTK_ACCESSIBLE_ROLE_SPIN_BUTTON:
  case GTK_ACCESSIBLE_ROLE_TEXT_BOX:
  case GTK_ACCESSIBLE_ROLE_SEARCH_BOX: return true;
  default: return false;
  }
}

// GTK names a button after the text inside it when it has no label of its own.
inline bool hasOwnText(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget) && gtk_widget_get_visible(widget) && *gtk_label_get_text(GTK_LABEL(widget))) return true;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    if (hasOwnText(child)) return true;
  return false;
}

inline bool isHidden(GtkWidget* widget) {
  char* mismatch = gtk_test_accessible_check_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_HIDDEN,
                                                   GTK_ACCESSIBLE_TRISTATE_TRUE);
  const bool hidden = gtk_test_accessible_has_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_HIDDEN) && !mismatch;
  g_free(mismatch);
  return hidden;
}

inline void walk(GtkWidget* widget, std::vector<std::string>& found) {
  if (!gtk_widget_get_mapped(widget) || isHidden(widget)) return;
  const GtkAccessibleRole role = gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget));
  if (isNamedControlRole(role)) {
    auto* accessible = GTK_ACCESSIBLE(widget);
    const bool named =
        gtk_test_accessible_has_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL) ||
        gtk_test_accessible_has_relation(accessible, GTK_ACCESSIBLE_RELATION_LABELLED_BY) ||
        ((role == GTK_ACCESSIBLE_ROLE_BUTTON || role == GTK_ACCESSIBLE_ROLE_CHECKBOX) && hasOwnText(widget));
    if (!named) found.push_back(std::string(G_OBJECT_TYPE_NAME(widget)) + " \"" + gtk_widget_get_name(widget) + "\"");
    // A text field's inner text is the field itself.
    if (role == GTK_ACCESSIBLE_ROLE_TEXT_BOX || role == GTK_ACCESSIBLE_ROLE_SEARCH_BOX ||
        role == GTK_ACCESSIBLE_ROLE_SPIN_BUTTON)
      return;
  }
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    walk(child, found);
}

} // namespace unnamed

// Each unnamed control as its type and widget name.
inline std::vector<std::string> unnamedControls(Gtk::Widget& root) {
  std::vector<std::string> found;
  unnamed::walk(root.gobj(), found);
  return found;
}

} // namespace testsupport
