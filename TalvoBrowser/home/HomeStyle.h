#pragma once
// The style sheet of the home page, its list, panel, editor and settings
// sheet, made for the current colour scheme and installed once per display.
#include <gtkmm.h>

void installHomeStyle(const Glib::RefPtr<Gdk::Display>& display = Gdk::Display::get_default());
