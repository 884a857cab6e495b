#pragma once
// What the reader's chips and the floating read-aloud control read from the
// chrome: the open panel, the read-aloud session, automatic paging, the start
// action and the safe-area insets. Values come through getters so a chip
// reads them when it refreshes; the chrome calls refresh() when they change.
#include <functional>
#include <optional>

#include "readaloud/views/ReaderTTSGeometry.h"
#include "readaloud/views/TalvoReaderTTSFloatingGeometry.h"
#include "reader/bookshelf/ReaderPanels.h"

namespace readaloud {
class ReaderSpeechController;
}

namespace reader {

struct ReaderChromeChipInputs {
  std::function<std::optional<TalvoReaderPanel>()> panel;
  std::function<void(std::optional<TalvoReaderPanel>)> setPanel;
  // The reader screen's speech controller; null until read-aloud was first started.
  std::function<readaloud::ReaderSpeechController*()> speechController;
  std::function<bool()> isAutoPaging;
  // Starts read-aloud from the current page; empty: the start chip stays disabled.
  std::function<void()> startSpeech;
  readaloud::ReaderTTSInsets safeAreaInsets = {};
  // The height of the page's foot (the status line, or the find bar) the read-aloud pill rests on;
  // empty: the pill keeps its place over a web page.
  std::function<double()> pageFoot = {};
};

// When the chrome shows each: only while no panel is open.
struct ReaderChromeChipRules {
  static bool showsSpeechOverlay(std::optional<TalvoReaderPanel> panel, bool speechActive) {
    return !panel && speechActive;
  }
  static bool showsAutoPageChip(std::optional<TalvoReaderPanel> panel, bool autoPaging) { return !panel && autoPaging; }
  // The automatic-paging chip moves by half the difference of the top and
  // bottom insets (positive moves it down).
  static double autoPageChipShift(const readaloud::ReaderTTSInsets& insets) {
    return (insets.top - insets.bottom) * 0.5;
  }

  // The floating read-aloud pill over a book rests this far above the page's foot, at the leading
  // edge, and the text ends this far above the pill: while read-aloud runs the pages leave that band
  // free, so the pill hides no line where it first sits.
  static constexpr readaloud::ReaderTTSSize speechPillSize{132, 48};
  static constexpr double speechPillFootGap = 6;
  static constexpr double speechPillTextGap = 8;
  static constexpr double speechPillBand() { return speechPillFootGap + speechPillSize.height + speechPillTextGap; }
  static readaloud::TalvoReaderTTSFloatingPlace speechPillPlace(double pageFoot) {
    return {.bottomMargin = pageFoot + speechPillFootGap, .defaultBottomDistance = pageFoot + speechPillFootGap};
  }
};

} // namespace reader
