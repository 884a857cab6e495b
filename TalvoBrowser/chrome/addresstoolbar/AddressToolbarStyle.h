#pragma once
// The look of the touch toolbar, its capsule and the toolbar editor.
#include <gtkmm.h>

#include <string>

std::string addressToolbarCss();
void installAddressToolbarStyle(const Glib::RefPtr<Gdk::Display>& display);
