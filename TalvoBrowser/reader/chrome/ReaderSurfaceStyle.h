#pragma once
// The colours every piece of the reader's chrome draws with: the reading
// theme, the accent and danger colours, and the chrome colour rule (a fixed
// colour on the night theme, the theme's text colour at an opacity on the
// others).
#include <string>

#include "reader/layout/ReaderTextStyle.h"
#include "reader/screen/ReaderTheme.h"

namespace reader {

struct ReaderSurfaceStyle {
  static constexpr ReaderColor standardAccent = ReaderColor::rgb255(52, 135, 255);
  static constexpr ReaderColor standardDanger = ReaderColor::rgb255(255, 91, 91);

  ReaderTheme theme = ReaderTheme::paper;
  ReaderColor accent = standardAccent;
  ReaderColor danger = standardDanger;

  bool operator==(const ReaderSurfaceStyle&) const = default;
};

// One theme-dependent chrome colour: `night` on the night theme, else the
// theme's text colour at `textOpacity`.
ReaderColor chromeColor(ReaderTheme theme, ReaderColor night, double textOpacity);
// Dividers of the bars and sheets.
ReaderColor chromeDividerColor(ReaderTheme theme);

// "rgba(52,135,255,0.5)" whatever the process locale.
std::string cssColor(const ReaderColor& color);

} // namespace reader
