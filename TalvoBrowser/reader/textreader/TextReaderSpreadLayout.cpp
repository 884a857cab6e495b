/*
 * Combines the reader settings, the reported insets and regions, and the overlay state into a
 * spread geometry and a text style. The setters store a new value and tell the caller by their
 * result whether the spread has changed; they don't lay it out themselves. The geometry is worked
 * out afresh from that state on each call, so after a true result the caller has to ask for it
 * again.
 */
#include "reader/textreader/TextReaderSpreadLayout.h"

#include <algorithm>

#include "reader/chrome/chips/ReaderChromeChipInputs.h"
#include "reader/find/TalvoReaderFindBar.h"
#include "reader/layout/ReaderPageLook.h"

namespace reader {

namespace {

// Page-area metrics.
constexpr double topPageInset = 64;
constexpr double bottomPageInsetMinimum = 42;
constexpr double minimumSpreadGap = 30;
constexpr double minimumTwoPageWidth = 400;
constexpr double twoPageLineCharacters = 14;
constexpr double minimumPageWidth = 120;

} // namespace

// Two pages need room for 14 characters each, and at least 400 per page. With margin 20 and width
// 900 the gutter is 40 and a page gets (900 - 40 - 40) / 2 = 410: font size 20 needs max(280, 400)
// and gives 2, size 30 needs 420 and gives 1.
std::int64_t TextReaderSpreadLayout::preferredSpreadCount(double availableWidth) const {
  const auto& stored = settings.values();
  const double margin = std::max(stored.pageMargin, 0.0);
  const double gutter = std::max(2 * margin, minimumSpreadGap);
  const double pageWidth = std::max((availableWidth - 2 * margin - gutter) / 2, 1.0);
  const double fontSize = stored.effectiveFontSize(settings.textScale());
  const double lineWidth = twoPageLineCharacters * std::max(fontSize, 1.0) +
                           (twoPageLineCharacters - 1) * std::max(stored.letterSpacing, 0.0);
  return pageWidth >= std::max(lineWidth, minimumTwoPageWidth) ? 2 : 1;
}

ReaderSpreadGeometry TextReaderSpreadLayout::spreadGeometry(ReaderSize container) const {
  const auto& stored = settings.values();
  const double margin = std::max(stored.pageMargin, 0.0);
  const double bottom = pageFootHeight() + (leavesRoomForSpeechPill ? ReaderChromeChipRules::speechPillBand() : 0);
  const auto& safe = physicalSafeAreaInsets;
  const ReaderSpreadGeometry::Insets insets{margin + safe.leading, margin + safe.trailing, topPageInset + safe.top,
                                            bottom + safe.bottom};
  // Must stay the same formula as the gutter in preferredSpreadCount, or the page count is decided
  // for a width the pages don't get.
  const double gap = std::max(2 * margin, minimumSpreadGap);
  // Six characters and the five gaps between them: size 24 with spacing 2 asks for 144 + 10 = 154,
  // size 16 without spacing asks for 96 and gets 120.
  const double minimumWidth =
      std::max(6 * stored.effectiveFontSize(settings.textScale()) + 5 * stored.letterSpacing, minimumPageWidth);
  return ReaderSpreadGeometry::make(container, preferredSpreadCount(container.width), insets, gap, minimumWidth,
                                    reserved.divisionRegions, reserved.occlusionRegions);
}

double TextReaderSpreadLayout::pageFootHeight() const {
  // The find bar lies over the page's foot: the last line stays above it.
  return bottomPageInsetMinimum + (overlays.isReaderFindVisible() ? TalvoReaderFindBar::barHeight : 0);
}

bool TextReaderSpreadLayout::setLeavesRoomForSpeechPill(bool leaves) {
  if (leaves == leavesRoomForSpeechPill) return false;
  leavesRoomForSpeechPill = leaves;
  return true;
}

bool TextReaderSpreadLayout::recordPhysicalSafeAreaInsets(const ReaderEdgeInsets& insets) {
  if (insets == physicalSafeAreaInsets) return false;
  physicalSafeAreaInsets = insets;
  return true;
}

bool TextReaderSpreadLayout::receiveReservedRegions(const ReaderReservedRegionSnapshot& snapshot) {
  // The bounds follow every resize, which lays the spread out anyway; only the regions change it.
  const bool regionsChanged =
      snapshot.divisionRegions != reserved.divisionRegions || snapshot.occlusionRegions != reserved.occlusionRegions;
  // Stored even when the regions are equal, so that reservedRegions() gives the newest bounds.
  reserved = snapshot;
  return regionsChanged;
}

ReaderFont TextReaderSpreadLayout::font() const {
  const auto& stored = settings.values();
  return fontManager.font(stored.storedFontFamily(), stored.effectiveFontSize(settings.textScale()));
}

ReaderTextStyle TextReaderSpreadLayout::textStyle() const {
  const auto& stored = settings.values();
  ReaderTextStyle style;
  style.font = font();
  style.foreground = stored.pageTextColor();
  style.letterSpacing = stored.letterSpacing;
  // Measuring the font's own line height takes a page look, so the result is kept until the font
  // changes. The copy is taken before the line spacing is set below.
  if (!fontLineHeightMemo || fontLineHeightMemo->first != style.font) {
    ReaderTextStyle plain = style;
    fontLineHeightMemo.emplace(style.font, ReaderPageLook("", plain, true, false).fontLineHeight());
  }
  // The extra space on top of the font's own height: 20 px at 1.6 with an own height of 24 leaves
  // 32 - 24 = 8. At 1.0 it would be -4 and becomes 0.
  style.lineSpacing = std::max(style.font.pixelSize * stored.lineHeight - fontLineHeightMemo->second, 0.0);
  return style;
}

} // namespace reader
