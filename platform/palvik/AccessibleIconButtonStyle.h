#pragma once
// The maker's icon-button look: no button chrome, the icon in the enabled
// colour, a soft highlight on hover and press, a visible focus ring for
// keyboard users, and a dimmed icon when the button is disabled.
#include <gtkmm.h>

#include "palvik/TalvoPalette.h"

struct AccessibleIconButtonStyle {
  const PaletteColor& enabledColor;

  explicit AccessibleIconButtonStyle(const PaletteColor& enabledColor) : enabledColor(enabledColor) {}

  // Gives the button the style's classes (replacing an earlier colour class).
  void apply(Gtk::Widget& button) const;

  // The style sheet behind the classes (installed by palvik::installStyle).
  static std::string css();
  static constexpr const char* styleClass = "talvo-icon-button";
};
