#pragma once
// What the screen really shows of a reader's pages: the reader drawn by its
// window's renderer after a painted frame, and the pixel rows of each page
// that carry ink, set against the lines pagination placed on that page.
#include <gtkmm.h>
#include <pango/pango.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "reader/layout/ReaderPagination.h"
#include "reader/layout/ReaderSpreadGeometry.h"
#include "support/DrawnPixels.h"

namespace readertest {

using namespace reader;

using testsupport::drawn;
using testsupport::DrawnPixels;

// Rows of a page (from its top) that a line with something to see covers.
struct LineBand {
  int top = 0;
  int bottom = 0;
};

// The lines of one page as pagination lays them out: paragraph after
// paragraph, each its layout height plus the line spacing below it.
inline std::vector<LineBand> visibleLines(const ReaderPageSlice& page, const ReaderTextStyle& style,
                                          ReaderSize pageSize) {
  const ReaderPageLook look = ReaderPagination::pageLook(page, style, pageSize);
  const std::string& text = look.text();
  const std::size_t shown = look.shownEnd(text.size());
  const int width = static_cast<int>(std::floor(std::max(pageSize.width, 1.0)));
  std::vector<LineBand> bands;
  long top = 0;
  const auto& paragraphs = look.paragraphs();
  for (std::size_t index = 0; index < paragraphs.size() && paragraphs[index].start < shown; ++index) {
    const auto& paragraph = paragraphs[index];
    const auto layout = look.paragraphLayout(index, paragraph.start, width);
    PangoLayoutIter* line = pango_layout_get_iter(layout.get());
    do {
      const PangoLayoutLine* shape = pango_layout_iter_get_line_readonly(line);
      const std::size_t from = paragraph.start + static_cast<std::size_t>(shape->start_index);
      const std::size_t to = std::min(from + static_cast<std::size_t>(shape->length), shown);
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(line, nullptr, &logical);
      if (from < to && ReaderPagination::hasVisibleCharacters(std::string_view(text).substr(from, to - from)))
        bands.push_back({static_cast<int>(top + PANGO_PIXELS(logical.y)),
                         static_cast<int>(top + PANGO_PIXELS(logical.y + logical.height))});
    } while (pango_layout_iter_next_line(line));
    pango_layout_iter_free(line);
    PangoRectangle extents;
    pango_layout_get_extents(layout.get(), nullptr, &extents);
    top += PANGO_PIXELS(extents.height) + look.lineSpacingPixels();
  }
  return bands;
}

// The page's own brightness: the most common one in the margin left of the
// first page, which nothing but the page colour covers.
inline int pageLuminance(const DrawnPixels& pixels, const ReaderSpreadGeometry& geometry) {
  std::array<long, 256> histogram{};
  const int right = std::clamp(static_cast<int>(std::floor(geometry.contentOrigin.x)) - 1, 1, pixels.width);
  const int top = std::clamp(static_cast<int>(std::lround(geometry.contentOrigin.y)), 0, pixels.height);
  const int bottom = std::clamp(static_cast<int>(std::lround(geometry.contentOrigin.y + geometry.viewport.height)), top,
                                pixels.height);
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < right; ++x) ++histogram[static_cast<std::size_t>(pixels.luminance(x, y))];
  return static_cast<int>(std::ranges::max_element(histogram) - histogram.begin());
}

// For each row of the frame (window pixels), whether it holds ink: a pixel
// far from the page's brightness.
inline std::vector<bool> inkRows(const DrawnPixels& pixels, ReaderRect frame, int page) {
  const int left = std::clamp(static_cast<int>(std::ceil(frame.x)), 0, pixels.width);
  const int right = std::clamp(static_cast<int>(std::floor(frame.x + frame.width)), left, pixels.width);
  const int top = std::clamp(static_cast<int>(std::lround(frame.y)), 0, pixels.height);
  const int bottom = std::clamp(static_cast<int>(std::lround(frame.y + frame.height)), top, pixels.height);
  constexpr int inkContrast = 60;
  std::vector<bool> rows;
  for (int y = top; y < bottom; ++y) {
    bool ink = false;
    for (int x = left; x < right && !ink; ++x) ink = std::abs(pixels.luminance(x, y) - page) > inkContrast;
    rows.push_back(ink);
  }
  return rows;
}

// Empty when every line inside the rows shows ink and no ink lies outside the lines;
// otherwise what differs, for the failure message.
inline std::string inkDifferences(const std::vector<LineBand>& lines, const std::vector<bool>& rows) {
  // Rounding of the page's place and glyphs reaching a little past their line.
  constexpr int slack = 2;
  auto inkBetween = [&](int from, int to) {
    for (int y = std::max(from, 0); y < std::min(to, static_cast<int>(rows.size())); ++y)
      if (rows[static_cast<std::size_t>(y)]) return true;
    return false;
  };
  std::string differences;
  int blank = 0;
  // A line cut by the frame's edge (a strip in motion) need not show.
  for (const auto& line : lines)
    if (line.top >= 0 && line.bottom <= static_cast<int>(rows.size()) && !inkBetween(line.top, line.bottom)) ++blank;
  if (blank > 0) differences += std::to_string(blank) + " of " + std::to_string(lines.size()) + " lines show nothing; ";
  int stray = 0;
  int firstStray = 0;
  for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
    if (!rows[static_cast<std::size_t>(y)]) continue;
    const bool onLine = std::ranges::any_of(
        lines, [&](const LineBand& line) { return y >= line.top - slack && y < line.bottom + slack; });
    if (!onLine && stray++ == 0) firstStray = y;
  }
  if (stray > 0)
    differences +=
        std::to_string(stray) + " rows of ink outside the lines, from row " + std::to_string(firstStray) + "; ";
  return differences;
}

} // namespace readertest
