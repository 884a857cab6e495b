#pragma once
// Switches GTK's theme variant (and with it the palette's scheme) for a test.
#include <gtkmm.h>

#include "palvik/ColorSchemeMonitor.h"
#include "support/MainLoopWait.h"

namespace looktest {

inline void useScheme(palvik::ColorScheme scheme) {
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_theme_name() = "Adwaita";
  settings->property_gtk_application_prefer_dark_theme() = scheme == palvik::ColorScheme::dark;
  testsupport::spinUntil([&] { return palvik::ColorSchemeMonitor::shared().current() == scheme; });
  testsupport::spinFor(std::chrono::milliseconds(50));
}

inline const char* schemeName(palvik::ColorScheme scheme) {
  return scheme == palvik::ColorScheme::dark ? "dark" : "light";
}

} // namespace looktest
