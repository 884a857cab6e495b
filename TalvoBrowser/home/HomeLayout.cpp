/*
 * Turns a given width and the accessibility flag into column counts, content widths and spacings,
 * and sizes the tiles, the action panel and the cards. The home page and the full list share the
 * breakpoints 700 and 1050, both inclusive, so changing one moves both pages. No state is kept:
 * the panel's row height, total height and position are computed separately, each from values the
 * caller passes on.
 */
#include "home/HomeLayout.h"

#include <algorithm>

int HomePageLayout::gridColumnCount(double width, bool accessibility) {
  if (accessibility) return width >= mediumWidth ? 4 : 2;
  if (width >= wideWidth) return 8;
  return width >= mediumWidth ? 6 : 4;
}

double HomePageLayout::contentMaxWidth(double width) {
  // The inset applies before the cap: 800 gives 728, and from 1092 on the result stays 1020. Just
  // below 700 it is 520.
  return width >= mediumWidth ? std::min(width - wideMaxWidthInset, maximumContentWidth) : narrowMaxWidth;
}

double HomePageLayout::gridColumnSpacing(double width) { return width >= mediumWidth ? 14 : 20; }

double HomePageLayout::gridRowSpacing(bool accessibility) { return accessibility ? 18 : 12; }

double HomePageLayout::addLabelWidth(bool accessibility) {
  return accessibility ? ShortcutTileLayout::accessibilityLabelWidth : tileLabelWidth;
}

AllShortcutsLayout::WidthClass AllShortcutsLayout::widthClass(double width) {
  if (width >= HomePageLayout::wideWidth) return WidthClass::wide;
  return width >= HomePageLayout::mediumWidth ? WidthClass::medium : WidthClass::narrow;
}

int AllShortcutsLayout::columnCount(double width, bool accessibility) {
  switch (widthClass(width)) {
  case WidthClass::narrow: return accessibility ? 2 : 4;
  case WidthClass::medium: return accessibility ? 4 : 6;
  case WidthClass::wide: return accessibility ? 4 : 8;
  }
  return 4;
}

double AllShortcutsLayout::contentMaxWidth(double width) {
  switch (widthClass(width)) {
  case WidthClass::narrow: return 520;
  case WidthClass::medium: return 960;
  case WidthClass::wide: return 1180;
  }
  return 520;
}

double AllShortcutsLayout::horizontalPadding(double width) {
  return widthClass(width) == WidthClass::narrow ? 24 : 32;
}

double ShortcutTileLayout::outerSize(double requested, bool accessibility) {
  // The cap makes a requested 60 and a requested 66 both come out as 48; with accessibility sizes
  // the request passes unchanged.
  return accessibility ? requested : std::min(requested, ordinaryOuterCap);
}

double ShortcutTileLayout::imageSize(double requested, bool accessibility) {
  return accessibility ? requested : std::min(requested, ordinaryImageCap);
}

double ShortcutTileLayout::maximumLabelWidth(double labelWidth, bool accessibility) {
  return accessibility ? accessibilityLabelWidth : labelWidth;
}

double ShortcutContextMenuLayout::rowHeight(double fontSize) {
  // At 17 points 2.7 * 17 = 45.9, so the minimum of 52 holds; rows start to grow above about 19.3
  // points.
  return std::max(rowHeightPerPoint * fontSize, minimumRowHeight);
}

double ShortcutContextMenuLayout::panelWidth(bool accessibility) { return accessibility ? accessibilityWidth : width; }

double ShortcutContextMenuLayout::panelHeight(std::size_t actionCount, double rowHeight) {
  const double n = static_cast<double>(actionCount);
  // The cancel row makes n + 1 rows with n gaps between them. Three actions at row height 52 give
  // 18 + 208 + 24 = 250.
  return rowSpacing * n + rowHeight * (n + 1) + 2 * padding;
}

HomePoint ShortcutContextMenuLayout::placement(const HomeRect& anchor, HomeSize area, double w2, double h) {
  // x is the panel's centre and w2 half its width. With an anchor at 300, 60 wide, an area of 400
  // and w2 = 86, the right side would need 454 + 86 + 12 = 552, so the centre moves left to 300 -
  // 8 - 86 = 206.
  double x = anchor.maxX() + gap + w2;
  if (area.width < x + w2 + margin) x = anchor.x - gap - w2;
  if (x <= w2 + margin) x = w2 + margin;
  // Runs after the left clamp, so in an area too narrow for the panel and both margins the right
  // margin is kept and the left edge gives way.
  if (area.width - margin - w2 < x) x = area.width - margin - w2;
  double y = anchor.midY();
  if (y <= h / 2 + margin) y = h / 2 + margin;
  if (area.height - margin - h / 2 < y) y = area.height - margin - h / 2;
  return {x, y};
}

HomeSize shortcutEditorCardSize(double width, double height) {
  // The inner maximum keeps a window smaller than 32 from giving a negative size; a width of 400
  // gives 368.
  return {std::min(std::max(width - 32, 0.0), 480.0), std::min(std::max(height - 32, 0.0), 480.0)};
}

HomeSize homeSettingsCardSize(double width, double height) {
  return {std::min(std::max(width - 32, 0.0), 600.0), std::min(std::max(height - 32, 0.0), 520.0)};
}
