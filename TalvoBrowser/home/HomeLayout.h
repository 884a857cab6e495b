#pragma once
// The home page's layout arithmetic, in points, as plain functions: the grid's
// columns and widths by the width the page is given, the full list's width
// classes, the tile's icon sizes, the action panel's size and placement, and
// the editor's and settings sheet's cards. "accessibility" stands for the
// desktop's text scale reaching the accessibility sizes.
#include <cstddef>

struct HomeRect {
  double x = 0, y = 0, width = 0, height = 0;

  double maxX() const { return x + width; }
  double midY() const { return y + height / 2; }
  bool operator==(const HomeRect&) const = default;
};

struct HomeSize {
  double width = 0, height = 0;
  bool operator==(const HomeSize&) const = default;
};

struct HomePoint {
  double x = 0, y = 0;
  bool operator==(const HomePoint&) const = default;
};

// The home page: brand line, shortcuts section, grid.
struct HomePageLayout {
  static constexpr double mediumWidth = 700;
  static constexpr double wideWidth = 1050;
  static constexpr double sidePadding = 16;
  static constexpr double topPadding = 24;
  static constexpr double bottomPadding = 28;
  static constexpr double headerBottomPadding = 20;
  static constexpr double headerSpacing = 8;
  static constexpr double sectionHeaderMinimumHeight = 28;
  static constexpr double sectionHeaderSpacing = 12;
  static constexpr double showAllMinimumHeight = 44;
  static constexpr double gridTopPadding = 12;
  static constexpr double narrowMaxWidth = 520;
  static constexpr double wideMaxWidthInset = 72;
  static constexpr double maximumContentWidth = 1020;
  static constexpr double brandFontSize = 42 * 0.76;
  static constexpr double sectionFontSize = 22;
  static constexpr double shortcutFontSize = 14;
  static constexpr double privateFontSize = 13;
  static constexpr double showAllFontSize = 15;
  // The add tile.
  static constexpr double addCircleSize = 60;
  static constexpr double addIconSize = 29;
  static constexpr double addSpacing = 6;
  static constexpr double addLabelMinimumHeight = 34;
  // The tiles of the grid.
  static constexpr double tileOuterSize = 60;
  static constexpr double tileImageSize = 34;
  static constexpr double tileLabelWidth = 82;

  static int gridColumnCount(double width, bool accessibility);
  static double contentMaxWidth(double width);
  static double gridColumnSpacing(double width);
  static double gridRowSpacing(bool accessibility);
  static double addLabelWidth(bool accessibility);
};

// The full list of shortcuts.
struct AllShortcutsLayout {
  enum class WidthClass { narrow, medium, wide };
  static constexpr double headerHeight = 70;
  static constexpr double backButtonSize = 56;
  static constexpr double backIconSize = 25;
  static constexpr double titleFontSize = 24;
  static constexpr double topPadding = 18;
  static constexpr double bottomPadding = 40;
  static constexpr double gridTopPadding = 56;
  static constexpr double columnSpacing = 24;
  static constexpr double rowSpacing = 30;
  static constexpr double tileOuterSize = 66;
  static constexpr double tileImageSize = 38;
  static constexpr double tileLabelWidth = 84;

  static WidthClass widthClass(double width);
  static int columnCount(double width, bool accessibility);
  static double contentMaxWidth(double width);
  static double horizontalPadding(double width);
};

// One tile: the icon is capped at ordinary text sizes.
struct ShortcutTileLayout {
  static constexpr double ordinaryOuterCap = 48;
  static constexpr double ordinaryImageCap = 28;
  static constexpr double accessibilityLabelWidth = 150;
  static constexpr double labelMinimumHeight = 34;
  static constexpr double padding = 6;
  static constexpr double spacing = 4;
  static constexpr double cornerRadius = 10;
  static constexpr double titleFontSize = 14;
  static constexpr double sponsoredFontSize = 11;

  static double outerSize(double requested, bool accessibility);
  static double imageSize(double requested, bool accessibility);
  static double maximumLabelWidth(double labelWidth, bool accessibility);
};

// The action panel beside a tile.
struct ShortcutContextMenuLayout {
  static constexpr double itemFontSize = 17;
  static constexpr double minimumRowHeight = 52;
  static constexpr double rowHeightPerPoint = 2.7;
  static constexpr double rowSpacing = 6;
  static constexpr double padding = 12;
  static constexpr double gap = 8;
  static constexpr double margin = 12;
  static constexpr double width = 172;
  static constexpr double accessibilityWidth = 220;

  static double rowHeight(double fontSize);
  static double panelWidth(bool accessibility);
  // n action rows and the cancel row.
  static double panelHeight(std::size_t actionCount, double rowHeight);
  // The panel's centre: right of the tile when it fits, else left; clamped to
  // the area with a margin, the right and bottom clamps winning.
  static HomePoint placement(const HomeRect& anchor, HomeSize area, double halfWidth, double height);
};

// min(max(W − 32, 0), 480) × min(max(H − 32, 0), 480).
HomeSize shortcutEditorCardSize(double width, double height);
// min(max(W − 32, 0), 600) × min(max(H − 32, 0), 520).
HomeSize homeSettingsCardSize(double width, double height);
