#pragma once
// Colours and strokes the round controls share: a dark fill at the overlay's
// opacity, a white rim, blue when selected or pressed.
#include <cairomm/context.h>

namespace controllook {

struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
};

inline constexpr Color selectionBlue{0.0, 0.478, 1.0, 1.0};
inline constexpr Color rimWhite{1.0, 1.0, 1.0, 0.9};
inline constexpr double rimWidth = 1.5;
inline constexpr double emphasisedRimWidth = 3;

inline void setColor(const Cairo::RefPtr<Cairo::Context>& cr, const Color& color, double alphaScale = 1) {
  cr->set_source_rgba(color.red, color.green, color.blue, color.alpha * alphaScale);
}

} // namespace controllook
