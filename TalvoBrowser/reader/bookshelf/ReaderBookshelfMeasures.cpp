/*
 * Works out the bookshelf's layout from a width alone, with no widgets involved. forWidth settles
 * the column count first and derives column width, cover height and row height from it; the height
 * and cell position methods then only multiply those results, so they need metrics made by
 * forWidth.
 */
#include "reader/bookshelf/ReaderBookshelfMeasures.h"

#include <algorithm>
#include <cmath>

using Page = ReaderBookshelfPageMeasures;

double ReaderBookshelfPageMeasures::sidePadding(double width) {
  return width >= wideWidth ? wideSidePadding : narrowSidePadding;
}

double ReaderBookshelfPageMeasures::contentWidth(double width) {
  // Written as a negation so that a width that is not a number also gives 0.
  if (!(width > 0)) return 0;
  return std::min(width, contentMaxWidth);
}

double ReaderBookshelfPageMeasures::contentLeading(double width) {
  if (!(width > 0)) return 0;
  return (width - contentWidth(width)) / 2;
}

ReaderBookshelfGridMetrics ReaderBookshelfGridMetrics::forWidth(double gridWidth, double titleHeight) {
  ReaderBookshelfGridMetrics metrics;
  const double width = std::isfinite(gridWidth) ? std::max(gridWidth, 0.0) : 0;
  // One spacing is added because n columns have only n - 1 gaps. A width of 360 gives 376 / 124,
  // so 3 columns, each (360 - 32) / 3 = 109.33 wide.
  const double fitting = std::floor((width + Page::columnSpacing) / (Page::minimumColumnWidth + Page::columnSpacing));
  metrics.columns = static_cast<std::size_t>(std::max(1.0, fitting));
  const double n = static_cast<double>(metrics.columns);
  const double share = (width - (n - 1) * Page::columnSpacing) / n;
  metrics.columnWidth = std::clamp(share, Page::minimumColumnWidth, Page::maximumColumnWidth);
  metrics.coverHeight = std::max(metrics.columnWidth / Page::coverAspect, Page::minimumCoverHeight);
  metrics.rowHeight = metrics.coverHeight + Page::coverTitleSpacing + std::max(titleHeight, Page::minimumTitleHeight);
  return metrics;
}

double ReaderBookshelfGridMetrics::height(std::size_t cells) const {
  const std::size_t r = rows(cells);
  // Returns early because r is unsigned and r - 1 would wrap around at zero.
  if (r == 0) return 0;
  return static_cast<double>(r) * rowHeight + static_cast<double>(r - 1) * Page::rowSpacing;
}

double ReaderBookshelfGridMetrics::cellX(std::size_t cell) const {
  return static_cast<double>(cell % columns) * (columnWidth + Page::columnSpacing);
}

double ReaderBookshelfGridMetrics::cellY(std::size_t cell) const {
  return static_cast<double>(cell / columns) * (rowHeight + Page::rowSpacing);
}

ReaderHomeBookTileMeasures ReaderHomeBookTileMeasures::forLayout(bool isWide, bool accessibilitySize) {
  ReaderHomeBookTileMeasures measures = isWide ? ReaderHomeBookTileMeasures{104, 132, 112, 36, 2}
                                               : ReaderHomeBookTileMeasures{88, 112, 94, 36, 2};
  if (accessibilitySize) {
    measures.labelWidth = 150;
    measures.labelMinimumHeight = 104;
    measures.labelLineLimit = 3;
  }
  return measures;
}
