#pragma once
// The colours the settings panels share, by the chrome colour rule: fixed
// colours on the night theme, the theme's text colour at an opacity (or its
// page colour for the sheets) on every other theme.
#include <string>

#include "reader/chrome/ReaderSurfaceStyle.h"

namespace reader {

struct ReaderPanelPalette {
  ReaderColor primary;
  ReaderColor secondary;
  ReaderColor fill;
  ReaderColor divider;
  ReaderColor sheet;
  ReaderColor picker; // the font picker's sheet and rows

  static ReaderPanelPalette forTheme(ReaderTheme theme);
};

// The colour with its opacity multiplied.
ReaderColor withOpacity(ReaderColor color, double opacity);

} // namespace reader
