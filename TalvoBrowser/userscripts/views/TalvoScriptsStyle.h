#pragma once
// The script manager's style sheet, installed once per display. Its colours
// come from the overlay panels' day and night sets; the manager's root carries
// "ts-day" or "ts-night" to pick one.
#include <gtkmm.h>

#include <string>

void installScriptsStyle(const Glib::RefPtr<Gdk::Display>& display = Gdk::Display::get_default());

// The style sheet itself (plain function, so tests can check it loads).
std::string scriptsStyleSheet();
