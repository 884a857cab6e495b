#pragma once
// Images placed in a chunk's text: each sits on one U+FFFC placeholder, the
// n-th image on the n-th placeholder. Sizes are GTK logical pixels.
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "reader/formats/ReaderDocument.h"
#include "reader/layout/ReaderGeometryTypes.h"
#include "reader/layout/ReaderPageSlice.h"

namespace reader {

struct ReaderInlineImageLayout {
  static constexpr char32_t placeholder = U'\uFFFC';
  // The box an image may fill when the caller gives none.
  static constexpr ReaderSize defaultMaximumSize{320, 480};

  // Byte offsets of the placeholders that have an image: the first
  // min(placeholders, imageCount) U+FFFC of the text, in order.
  static std::vector<std::size_t> placeholderBytes(std::string_view text, std::size_t imageCount);

  // Every U+FFFC of the text, with an image or not.
  static std::size_t placeholderCount(std::string_view text);

  // The images whose placeholder lies inside the UTF-16 range, in order.
  static std::vector<ReaderInlineImage> images(Utf16Range range, std::string_view text,
                                               const std::vector<ReaderInlineImage>& images);

  // The drawn size of an image of the given pixel size: never enlarged, at
  // most the maximum width and the maximum height less two lines, at least one
  // line in each direction of room and one pixel of size. Whole pixels, as a
  // text view sizes pictures.
  static std::pair<int, int> drawnSize(std::int64_t pixelWidth, std::int64_t pixelHeight,
                                       std::optional<ReaderSize> maximumSize, double lineHeight);

  // (max(a, 0) + max(b, 0), max(c, 0) + max(a, 0)): a page margin with the
  // leading and trailing safe-area insets.
  static std::pair<double, double> spacingPair(double a, double b, double c);
};

} // namespace reader
