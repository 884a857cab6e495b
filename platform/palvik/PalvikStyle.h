#pragma once
// Installs the palette (for the current colour scheme) and the button styles
// on a display, and swaps them when the colour scheme changes.
#include <gtkmm.h>

namespace palvik {

// Idempotent per display; main thread.
void installStyle(const Glib::RefPtr<Gdk::Display>& display = Gdk::Display::get_default());

} // namespace palvik
