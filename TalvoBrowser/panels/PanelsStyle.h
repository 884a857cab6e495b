#pragma once
// The style sheet of the more menu and the page speed panel, installed once
// per display next to the palette's.
#include <gtkmm.h>

struct PaletteColor;

void installPanelsStyle(const Glib::RefPtr<Gdk::Display>& display = Gdk::Display::get_default());

// Shows the widget's text and icons in exactly one palette colour.
void setPaletteForeground(Gtk::Widget& widget, const PaletteColor& color);
