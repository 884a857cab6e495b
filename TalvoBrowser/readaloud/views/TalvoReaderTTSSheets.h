#pragma once
// How the read-aloud panel gets the four sheets it lays over itself. The
// panel owns the wiring (what a choice does and where the panel goes after
// it); a sheet view only shows the context's values and calls its actions.
// A sheet without a factory shows the panel's backdrop alone.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "readaloud/controller/ReaderSpeechController.h"
#include "readaloud/views/ReaderTTSGeometry.h"

namespace readaloud {

// The style class the panel carries in the reader's night mode; its sheets' style reads it.
inline constexpr const char* readerTTSNightClass = "reader-tts-night";

struct TalvoReaderTTSSheetContext {
  ReaderSpeechController& controller;
  // What the panel shows. The context lives for one call: the chapters are the panel's own.
  std::string title;
  const std::vector<reader::ReaderNavigationChapter>& chapters;
  // The controller's chunk clamped to the list.
  int displayedChunkIndex = 0;
  ReaderTTSInsets insets;
  // The voice sheet's height: 0.84 of the panel, at most 620, plus the bottom inset.
  double voiceSheetHeight = 0;
  // Choices, each carried out as the panel's table says.
  std::function<void(int chunkIndex)> choosePlaylistChunk;     // jump, caller's index, back to the panel
  std::function<void(int minutes)> chooseSleepTimer;           // set, back to the panel
  std::function<void(int speed)> chooseSpeed;                  // set; the sheet stays
  std::function<void(const std::string& voiceID)> chooseVoice; // select; the sheet stays
  std::function<void()> refreshVoices;
  std::function<void()> close; // back to the panel
};

struct TalvoReaderTTSSheetFactory {
  std::function<std::unique_ptr<Gtk::Widget>(const TalvoReaderTTSSheetContext&)> make;
  // Called with a fresh context whenever the controller publishes; empty: the sheet keeps what it was made with.
  std::function<void(Gtk::Widget&, const TalvoReaderTTSSheetContext&)> update = {};
};

struct TalvoReaderTTSSheetFactories {
  TalvoReaderTTSSheetFactory playlist, timer, speed, voices;
};

} // namespace readaloud
