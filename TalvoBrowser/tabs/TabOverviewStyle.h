#pragma once
// The overview's own style sheet (sizes, fonts, corners), installed once per
// display. Colours come from the palette's classes.
#include <gtkmm.h>

void installTabOverviewStyle(const Glib::RefPtr<Gdk::Display>& display);

// Decorative icons that the entry's own label already describes.
void hideFromAccessibility(Gtk::Widget& widget);
