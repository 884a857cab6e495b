/*
 * Matches a text's images to its placeholder characters by order, and works out how large a
 * picture is drawn. placeholderBytes gives byte offsets, which images() turns into UTF-16
 * positions to compare with a range. The size and spacing functions are plain arithmetic and do
 * not look at the text.
 */
#include "reader/layout/ReaderInlineImageLayout.h"

#include <algorithm>
#include <cmath>

#include "foundation/Utf16.h"

namespace reader {
namespace {
constexpr std::string_view placeholderUtf8 = "\xEF\xBF\xBC";
constexpr double linesKeptFree = 2;
} // namespace

std::vector<std::size_t> ReaderInlineImageLayout::placeholderBytes(std::string_view text, std::size_t imageCount) {
  std::vector<std::size_t> found;
  std::size_t from = 0;
  while (found.size() < imageCount) {
    const auto at = text.find(placeholderUtf8, from);
    if (at == std::string_view::npos) break;
    found.push_back(at);
    from = at + placeholderUtf8.size();
  }
  return found;
}

std::size_t ReaderInlineImageLayout::placeholderCount(std::string_view text) {
  std::size_t count = 0;
  for (auto at = text.find(placeholderUtf8); at != std::string_view::npos;
       at = text.find(placeholderUtf8, at + placeholderUtf8.size()))
    ++count;
  return count;
}

std::vector<ReaderInlineImage> ReaderInlineImageLayout::images(Utf16Range range, std::string_view text,
                                                               const std::vector<ReaderInlineImage>& images) {
  std::vector<ReaderInlineImage> inside;
  const auto bytes = placeholderBytes(text, images.size());
  std::size_t lastByte = 0;
  std::int64_t lastUnit = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Measures only the text since the previous placeholder, so no part is counted twice. With
    // "aé", a placeholder, "b" and another placeholder, the byte offsets 3 and 7 become the UTF-16
    // positions 2 and 4.
    lastUnit += static_cast<std::int64_t>(foundation::utf16Length(text.substr(lastByte, bytes[i] - lastByte)));
    lastByte = bytes[i];
    if (range.contains(lastUnit)) inside.push_back(images[i]);
  }
  return inside;
}

std::pair<int, int> ReaderInlineImageLayout::drawnSize(std::int64_t pixelWidth, std::int64_t pixelHeight,
                                                       std::optional<ReaderSize> maximumSize, double lineHeight) {
  const double w = static_cast<double>(std::max<std::int64_t>(pixelWidth, 1));
  const double h = static_cast<double>(std::max<std::int64_t>(pixelHeight, 1));
  const ReaderSize box = maximumSize.value_or(defaultMaximumSize);
  const double availableWidth = std::max(box.width, lineHeight);
  const double availableHeight = std::max(lineHeight, box.height - linesKeptFree * lineHeight);
  // The smallest ratio keeps the proportions, and 1.0 prevents enlarging. An 800 by 600 picture in
  // a 320 by 480 box with lines of 20 has 320 by 440 to fill, so the scale is 0.4 and the result
  // 320 by 240.
  double scale = std::min({1.0, availableWidth / w, availableHeight / h});
  if (!std::isfinite(scale) || scale < 0) scale = 1;
  // Rounded down so the picture never outgrows the room it was given.
  const int width = std::max(1, static_cast<int>(std::floor(w * scale + 1e-9)));
  // The 1e-9 saves a pixel when rounding error leaves a product just below a whole number.
  const int height = std::max(1, static_cast<int>(std::floor(h * scale + 1e-9)));
  return {width, height};
}

std::pair<double, double> ReaderInlineImageLayout::spacingPair(double a, double b, double c) {
  return {std::max(a, 0.0) + std::max(b, 0.0), std::max(c, 0.0) + std::max(a, 0.0)};
}

} // namespace reader
