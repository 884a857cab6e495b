#pragma once
// The fullscreen controls' style sheet, installed once per display. The
// controls draw on a dark page whatever the desktop's scheme, so their colours
// are fixed.
#include <gtkmm.h>

void installFullscreenControlsStyle(const Glib::RefPtr<Gdk::Display>& display = Gdk::Display::get_default());
