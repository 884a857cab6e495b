/*
 * Works out the chrome's colours for a reading theme and writes colours as CSS text.
 */
#include "reader/chrome/ReaderSurfaceStyle.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace reader {

ReaderColor chromeColor(ReaderTheme theme, ReaderColor night, double textOpacity) {
  if (theme == ReaderTheme::night) return night;
  auto color = textColor(theme);
  // Replaces the text colour's own alpha instead of multiplying it; the night colour above keeps
  // the alpha it came with.
  color.alpha = textOpacity;
  return color;
}

ReaderColor chromeDividerColor(ReaderTheme theme) {
  auto night = ReaderColor::rgb255(51, 58, 63);
  night.alpha = 72 / 255.0;
  return chromeColor(theme, night, 0.14);
}

std::string cssColor(const ReaderColor& color) {
  const auto channel = [](double value) { return std::clamp(static_cast<int>(std::lround(value * 255)), 0, 255); };
  char alpha[32];
  // to_chars ignores the locale, so the decimal mark stays a point, as CSS needs.
  const auto end = std::to_chars(alpha, alpha + sizeof alpha, std::clamp(color.alpha, 0.0, 1.0)).ptr;
  return "rgba(" + std::to_string(channel(color.red)) + "," + std::to_string(channel(color.green)) + "," +
         std::to_string(channel(color.blue)) + "," + std::string(alpha, end) + ")";
}

} // namespace reader
