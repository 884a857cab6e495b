#pragma once
// The look of the search settings views as one style sheet for the display,
// following the desktop's colour scheme like the palette does.
#include <gtkmm.h>

#include <string>

#include "palvik/Rgba.h"

struct SearchSettingsColors {
  palvik::Rgba backdrop;
  palvik::Rgba panelBackground;

  bool operator==(const SearchSettingsColors&) const = default;
  static SearchSettingsColors forScheme(palvik::ColorScheme scheme);
};

// Confirmation backdrop and button fills (the same in day and night).
inline constexpr palvik::Rgba searchConfirmationBackdrop{0, 0, 0, 0.58};
inline constexpr palvik::Rgba searchCancelFill{13, 17, 23, 1.0};
inline constexpr palvik::Rgba searchConfirmFill{242, 71, 87, 1.0};
inline constexpr palvik::Rgba searchDeleteFill{255, 51, 68, 1.0};

std::string searchSettingsCss(palvik::ColorScheme scheme);

// Idempotent per display; main thread.
void installSearchSettingsStyle(const Glib::RefPtr<Gdk::Display>& display = Gdk::Display::get_default());
