#pragma once
// Sizes and colours shared by the download views, as plain values.
#include <string>

#include "palvik/Rgba.h"

namespace downloadviews {

// Accent of the question's start and download-again buttons.
inline constexpr palvik::Rgba questionAccent{16, 110, 210, 1.0};
// Accent of the completion bubble's badge.
inline constexpr palvik::Rgba completionAccent{20, 115, 255, 1.0};

// A text size given in points at the standard text size, as a CSS font size
// that grows with the desktop's text scaling (GTK scales pt, not px).
std::string scaledFontSize(double basePoints);

// The question card: at most 326 wide, 32 free on either side.
int confirmationCardWidth(int areaWidth);

} // namespace downloadviews
