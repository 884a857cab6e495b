/*
 * Sets accessibility values through GTK's C functions. Label, description and modality are
 * properties, while selected and hidden are states, which GTK updates through a separate call.
 */
#include "app/style/Accessibility.h"

void setAccessibleLabel(Gtk::Widget& widget, const std::string& label) {
  // The arguments are a variadic list of property and value pairs, which has to end with -1.
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
}

void setAccessibleDescription(Gtk::Widget& widget, const std::string& description) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                 description.c_str(), -1);
}

void setAccessibleModal(Gtk::Widget& widget, bool modal) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_MODAL, modal ? TRUE : FALSE,
                                 -1);
}

void setAccessibleSelected(Gtk::Widget& widget, bool selected) {
  gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_SELECTED, selected ? TRUE : FALSE,
                              -1);
}

// Affects assistive technology only: the widget is still drawn on screen.
void setAccessibleHidden(Gtk::Widget& widget, bool hidden) {
  gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, hidden ? TRUE : FALSE, -1);
}
