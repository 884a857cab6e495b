#pragma once
// A style sheet for one widget (and its children, through selectors below the
// widget's own name or classes). Replaces what an earlier call gave the widget.
#include <gtkmm.h>

#include <string>

void applyWidgetCss(Gtk::Widget& widget, const std::string& css);
