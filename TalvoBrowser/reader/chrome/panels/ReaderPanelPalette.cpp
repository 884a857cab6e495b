/*
 * Resolves a theme into the set of colours the panels draw with; the picker is the one entry that
 * ignores which non-night theme is active.
 */
#include "reader/chrome/panels/ReaderPanelPalette.h"

namespace reader {

ReaderPanelPalette ReaderPanelPalette::forTheme(ReaderTheme theme) {
  const bool night = theme == ReaderTheme::night;
  const auto nightSheet = ReaderColor::rgb255(25, 28, 33);
  return {
      .primary = chromeColor(theme, ReaderColor::rgb255(230, 232, 237), 1),
      .secondary = chromeColor(theme, ReaderColor::rgb255(167, 173, 184), 0.62),
      .fill = chromeColor(theme, ReaderColor::rgb255(36, 40, 48), 0.07),
      .divider = chromeDividerColor(theme),
      .sheet = night ? nightSheet : backgroundColor(theme),
      .picker = night ? nightSheet : ReaderColor::rgb255(248, 249, 252),
  };
}

// Multiplies rather than replaces, so an alpha of 0.62 at opacity 0.5 becomes 0.31.
ReaderColor withOpacity(ReaderColor color, double opacity) {
  color.alpha *= opacity;
  return color;
}

} // namespace reader
