#pragma once
// What the reader's chips and the floating read-aloud control read from the
// chrome: the open panel, the read-aloud session, automatic paging, the start
// action and the safe-area insets. Values come through getters so a chip
// reads them when it refreshes; the chrome calls refresh() when they change.
#include <functional>
#include <optional>

#include "readaloud/views/ReaderTTSGeometry.h"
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
};

} // namespace reader
