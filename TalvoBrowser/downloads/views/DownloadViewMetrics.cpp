#include "downloads/views/DownloadViewMetrics.h"

#include <fmt/format.h>

#include <algorithm>

namespace downloadviews {

std::string scaledFontSize(double basePoints) {
  // 96 dpi: one point of the design is one pixel, which is 0.75 pt.
  return fmt::format("{:.2f}pt", basePoints * 0.75);
}

int confirmationCardWidth(int areaWidth) { return std::clamp(areaWidth - 64, 0, 326); }

} // namespace downloadviews
