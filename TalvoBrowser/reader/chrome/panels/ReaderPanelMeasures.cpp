/*
 * Works out every number the settings panels show or lay themselves out by, with no widget or
 * stored state involved. Each function depends on its arguments and the fixed limits alone, so a
 * panel can call them in any order. Values are snapped on a grid counted from the range's lower
 * bound and then limited to the range, while sizes are derived from the container.
 */
#include "reader/chrome/panels/ReaderPanelMeasures.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace reader {
namespace {

constexpr double badgeSide = 40;
constexpr double themeRowGaps = 50;        // five gaps of 10
constexpr double themeRowShares = 6.38;    // five swatches and the wider button
constexpr double backgroundButtonShare = 1.38;

} // namespace

// Counting from the lower bound keeps a stored off-grid value from staying off grid: 12.5 + 1 in
// 12 to 42 with step 1 is 1.5 steps, rounded to 2, giving 14.
double steppedSettingValue(double value, double delta, ReaderSettingRange range, double step) {
  const double candidate = value + delta;
  double snapped = range.lower + step * std::round((candidate - range.lower) / step);
  if (!std::isfinite(snapped)) snapped = range.lower; // a stored NaN: the first tap brings it back
  if (snapped < range.lower) return range.lower;
  // Reaching the top returns the bound itself, so rounding error in the multiplication can't leave
  // a value slightly off it.
  if (!(snapped < range.upper)) return range.upper;
  return snapped;
}

double steppedPageMargin(double margin, double delta) {
  const auto limits = ReaderPanelLimits::pageMargin;
  // 20.5 + 1 lies 13.5 above the lower bound of 8, which rounds to 14 and gives 22.
  double result = std::round(margin + delta - limits.lower) + limits.lower;
  if (!std::isfinite(result)) result = limits.lower;
  return std::min(limits.upper, std::max(limits.lower, result));
}

double snappedSliderValue(double value, ReaderSettingRange range, double step) {
  if (!std::isfinite(value)) return range.lower;
  const double snapped = range.lower + step * std::round((value - range.lower) / step);
  return std::clamp(snapped, range.lower, range.upper);
}

double sliderBadgeCenterX(double value, ReaderSettingRange range, double width) {
  const double span = range.upper - range.lower;
  double p = 0;
  if (span > 0) {
    p = (value - range.lower) / span;
  } else {
    // A range without span would divide by zero, so the badge goes to one end.
    p = value > range.upper ? 1 : 0;
  }
  // Has to come before the clamp, which would pass NaN through.
  if (std::isnan(p)) p = 0;
  p = std::clamp(p, 0.0, 1.0);
  // The centre stays half a badge from either end: 27 in 12 to 42 on a width of 240 gives 20 + 0.5
  // * 200 = 120.
  return badgeSide / 2 + p * std::max(width - badgeSide, 0.0);
}

// A row of 369 leaves 319 after the gaps, so a swatch is 50 and the button 69.
double themeSwatchWidth(double rowWidth) { return std::max(0.0, (rowWidth - themeRowGaps) / themeRowShares); }

double backgroundButtonWidth(double rowWidth) { return backgroundButtonShare * themeSwatchWidth(rowWidth); }

double pageSettingsSheetTopGap(double topInset) { return std::max(topInset + 8, 12.0); }

double pageSettingsSheetHeight(double containerHeight, double topInset, double bottomInset) {
  const double gap = pageSettingsSheetTopGap(topInset);
  // With height 500 and insets 47 and 34 the gap is 55, leaving 411; a container of 800 would
  // leave 711 and is capped.
  return std::min(std::max(std::max(containerHeight - gap, 0.0) - bottomInset, 0.0),
                  ReaderPanelLimits::settingsSheetMaximumHeight);
}

double fontPickerSheetHeight(double containerHeight) { return std::min(0.72 * containerHeight, 430.0); }

double backgroundPickerSheetHeight(double containerHeight, double bottomInset) {
  return std::min(0.82 * containerHeight, bottomInset + 560);
}

ReaderSheetSize autoPageCardSize(double containerWidth, double containerHeight) {
  return {std::max(std::min(containerWidth - 36, 560.0), 0.0), std::max(std::min(containerHeight - 24, 380.0), 0.0)};
}

std::string wholeNumberText(double value) {
  // Converting NaN or infinity to an integer is undefined, so both become "0" first.
  if (!std::isfinite(value)) return "0";
  return std::to_string(static_cast<long long>(std::round(value)));
}

std::string fixedDecimalText(double value, int digits) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits).ptr;
  // to_chars writes no terminating zero; the end pointer gives the length.
  return std::string(text, end);
}

} // namespace reader
