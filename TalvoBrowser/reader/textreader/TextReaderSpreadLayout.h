#pragma once
// Where the text reader's pages sit on the screen and how their text looks:
// the spread for a container (the margins, the window's safe area and reserved
// regions, the page's foot, room for the speech pill), one or two pages, and
// the text style and fonts the settings give. Main thread.
#include <cstdint>
#include <optional>
#include <utility>

#include "reader/layout/ReaderReservedRegions.h"
#include "reader/layout/ReaderSpreadGeometry.h"
#include "reader/layout/ReaderTextStyle.h"
#include "reader/layout/ReaderWindowSafeAreaReader.h"
#include "reader/screen/ReaderFontManager.h"
#include "reader/textreader/TextReaderLiveSettings.h"
#include "reader/textreader/TextReaderOverlays.h"

namespace reader {

class TextReaderSpreadLayout {
public:
  TextReaderSpreadLayout(const TextReaderLiveSettings& settings, const TextReaderOverlays& overlays)
      : settings(settings), overlays(overlays) {}
  TextReaderSpreadLayout(const TextReaderSpreadLayout&) = delete;
  TextReaderSpreadLayout& operator=(const TextReaderSpreadLayout&) = delete;

  // The spread for a container, inside the window's safe area and around its reserved regions.
  ReaderSpreadGeometry spreadGeometry(ReaderSize container) const;
  std::int64_t preferredSpreadCount(double availableWidth) const;
  // The page's foot under the last line: the status line, or the find bar while it shows.
  double pageFootHeight() const;
  // While read-aloud runs its pill rests on the foot: the pages end above it. True when it changed.
  bool setLeavesRoomForSpeechPill(bool leaves);
  // What the screen's probes report (on the desktop: zero insets, no regions). True when the
  // spread must be laid out again.
  bool recordPhysicalSafeAreaInsets(const ReaderEdgeInsets& insets);
  bool receiveReservedRegions(const ReaderReservedRegionSnapshot& snapshot);
  const ReaderReservedRegionSnapshot& reservedRegions() const { return reserved; }
  bool hasReservedRegions() const { return !reserved.divisionRegions.empty() || !reserved.occlusionRegions.empty(); }

  // The font the settings choose, at their size and the text scale.
  ReaderFont font() const;
  ReaderTextStyle textStyle() const;
  ReaderFontManager& readerFontManager() { return fontManager; }

private:
  const TextReaderLiveSettings& settings;
  const TextReaderOverlays& overlays;
  ReaderFontManager fontManager;
  ReaderEdgeInsets physicalSafeAreaInsets;
  ReaderReservedRegionSnapshot reserved;
  bool leavesRoomForSpeechPill = false;
  mutable std::optional<std::pair<ReaderFont, double>> fontLineHeightMemo;
};

} // namespace reader
