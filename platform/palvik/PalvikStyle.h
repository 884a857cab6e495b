#pragma once
// Installs the palette (for the current colour scheme) and the button styles
// on a display, and swaps them when the colour scheme changes.
#include <gtkmm.h>

#include <functional>
#include <string>
#include <string_view>

#include "palvik/Rgba.h"

namespace palvik {

// Idempotent per display; main thread.
void installStyle(const Glib::RefPtr<Gdk::Display>& display = Gdk::Display::get_default());

// Adds a style sheet to a display once per name (later calls with the name do
// nothing). With a colour-scheme function the sheet is made anew whenever the
// scheme changes. Main thread.
void installDisplayStyle(std::string_view name, const Glib::RefPtr<Gdk::Display>& display, std::string css,
                         int priority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
void installDisplayStyle(std::string_view name, const Glib::RefPtr<Gdk::Display>& display,
                         std::function<std::string(ColorScheme)> css,
                         int priority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

} // namespace palvik
