#pragma once
// The desktop toolbar's colours. The toolbar draws everything in it, the
// address field included, from one palette look, so a theme's own text
// colour never lands on the toolbar's background: the day or night look of
// the window's scheme (night mode counts as night), or the private look while
// a private tab is shown.
#include <gtkmm.h>

#include <string>

#include "palvik/TalvoPalette.h"

PaletteLook desktopToolbarLook(bool isPrivate, bool isNightModeEnabled, palvik::ColorScheme scheme);

// "talvo-look-day", "talvo-look-night", "talvo-look-private".
const char* desktopToolbarLookClass(PaletteLook look);

// The style sheet of every look (installed once per display).
std::string desktopToolbarCss();
void installDesktopToolbarStyle(const Glib::RefPtr<Gdk::Display>& display);
