#pragma once
// The measures of the bookshelf page and of the home page's bookshelf card,
// as plain arithmetic on the width the page is given.
#include <cstddef>

struct ReaderBookshelfPageMeasures {
  static constexpr double wideWidth = 700;
  static constexpr double wideSidePadding = 32, narrowSidePadding = 24;
  static constexpr double contentMaxWidth = 1180;
  static constexpr double headingHeight = 52, headingTopPadding = 18;
  static constexpr double gridTopPadding = 24, gridBottomPadding = 32;
  static constexpr double minimumColumnWidth = 108, maximumColumnWidth = 160;
  static constexpr double columnSpacing = 16, rowSpacing = 12;
  static constexpr double coverAspect = 0.75; // width : height
  static constexpr double minimumCoverHeight = 95;
  static constexpr double coverTitleSpacing = 7;
  static constexpr double minimumTitleHeight = 35;

  // 32 from 700 on, else 24 (also for a width that is not a number).
  static double sidePadding(double width);
  // min(width, 1180); the column is centred in the width.
  static double contentWidth(double width);
  static double contentLeading(double width);
};

// Columns of 108 to 160 that fit, 16 apart, filled from the leading side.
struct ReaderBookshelfGridMetrics {
  std::size_t columns = 1;
  double columnWidth = 0;
  double coverHeight = 0;
  double rowHeight = 0;

  // gridWidth: the width inside the grid's side padding; titleHeight: what two
  // title lines take (at least the minimum title height is used).
  static ReaderBookshelfGridMetrics forWidth(double gridWidth, double titleHeight);
  std::size_t rows(std::size_t cells) const { return (cells + columns - 1) / columns; }
  double height(std::size_t cells) const;
  double cellX(std::size_t cell) const;
  double cellY(std::size_t cell) const;
  bool operator==(const ReaderBookshelfGridMetrics&) const = default;
};

// The home card's tiles.
struct ReaderHomeBookTileMeasures {
  static constexpr double wideWidth = 700;
  static constexpr std::size_t wideBookCount = 7, narrowBookCount = 3;

  double coverWidth;
  double coverHeight;
  double labelWidth;
  double labelMinimumHeight;
  int labelLineLimit;

  static bool isWide(double availableWidth) { return availableWidth >= wideWidth; }
  static std::size_t bookCount(double availableWidth) { return isWide(availableWidth) ? wideBookCount : narrowBookCount; }
  // The accessibility text size changes the label only.
  static ReaderHomeBookTileMeasures forLayout(bool isWide, bool accessibilitySize);
  bool operator==(const ReaderHomeBookTileMeasures&) const = default;
};
