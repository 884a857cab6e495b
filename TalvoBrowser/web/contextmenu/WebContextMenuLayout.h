#pragma once
// Sizes of the context menu card, in pixels.

namespace webcontextmenu {

constexpr int cardWidth = 230;
constexpr int cardPadding = 12;
constexpr int rowSpacing = 6;
constexpr int cardCornerRadius = 24;
constexpr int rowCornerRadius = 18;
constexpr double defaultItemFontSize = 17;
constexpr int rowMaximumLines = 2;

// A row is at least 2.7 times its title size high, and never below 52.
double rowMinimumHeight(double itemFontSize);

} // namespace webcontextmenu
