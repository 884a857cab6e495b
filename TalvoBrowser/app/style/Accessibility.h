#pragma once
// Accessibility properties that the gtkmm 4.8 wrappers only take as GValues.
#include <gtkmm.h>

#include <string>

void setAccessibleLabel(Gtk::Widget& widget, const std::string& label);
void setAccessibleDescription(Gtk::Widget& widget, const std::string& description);
void setAccessibleModal(Gtk::Widget& widget, bool modal);
void setAccessibleSelected(Gtk::Widget& widget, bool selected);
// Leaves the widget and its children out of the accessibility tree.
void setAccessibleHidden(Gtk::Widget& widget, bool hidden);
