#pragma once
// Reading one text reader's book aloud: started from the shown page's first
// character in the script shown (a book not yet converted converts on a
// worker first), the spoken paragraph highlighted on the pages, which follow
// the voice, and the message of a start that failed. The speech controller is
// made when read-aloud first starts. Main thread.
#include <sigc++/signal.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "readaloud/text/ReaderSpeechParagraph.h"
#include "reader/layout/ReaderPageSlice.h"
#include "reader/layout/ReaderTextStyle.h"
#include "reader/textreader/TextReaderInputs.h"
#include "reader/textreader/TextReaderLiveSettings.h"
#include "reader/textreader/TextReaderLoading.h"
#include "reader/textreader/TextReaderOverlays.h"
#include "reader/textreader/TextReaderPagination.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"

namespace readaloud {
class ReaderSpeechController;
}

namespace reader {

class TextReaderReadAloud {
public:
  struct Parts {
    const TextReaderInputs& inputs;
    TextReaderLoading& loading;
    TextReaderPagination& pagination;
    const TextReaderLiveSettings& settings;
    TextReaderOverlays& overlays;
    // Whether the screen is shown: a start that finishes converting after it went does not read.
    std::function<bool()> screenShown;
  };

  explicit TextReaderReadAloud(Parts parts);
  ~TextReaderReadAloud();
  TextReaderReadAloud(const TextReaderReadAloud&) = delete;
  TextReaderReadAloud& operator=(const TextReaderReadAloud&) = delete;

  // Reads the book aloud from the shown page's first character, in the script shown.
  void startReadAloud();
  // The screen goes: the reading stops.
  void stopReading();
  readaloud::ReaderSpeechController* speech() { return speechController.get(); }
  bool isSpeechActive() const;
  // The message key of the read-aloud start that failed, until it is dismissed or reading starts again.
  const std::optional<std::string>& speechFailure() const { return speechFailureKey; }
  void dismissSpeechFailure();
  // Tests give a controller over a scripted engine.
  using SpeechControllerFactory = std::function<std::unique_ptr<readaloud::ReaderSpeechController>()>;
  void setSpeechControllerFactory(SpeechControllerFactory factory) { makeSpeechController = std::move(factory); }

  // The spoken paragraph, drawn behind a page's text relative to the page's start (UTF-16).
  const std::optional<readaloud::ReaderSpeechParagraphHighlight>& speechParagraphHighlight() const {
    return speechParagraph;
  }
  std::optional<Utf16Range> speechHighlightRange(const ReaderPageSlice& page) const;
  ReaderColor speechHighlightColor() const;
  // The pages were laid out again: the spoken paragraph stays in view.
  void followPages();
  // The page in view shows the chunk's offset (in its own range or its tail).
  bool spreadShows(std::int64_t chunk, std::int64_t offset) const;
  // More chunks of the same load arrived: the reading gets them.
  void documentGrew(std::size_t previousChunkCount);

  // The spoken paragraph changed.
  sigc::signal<void()> highlightsChanged;
  // The controller was made, or a start failed or its failure went.
  sigc::signal<void()> overlaysChanged;
  // Reading started or ended.
  sigc::signal<void()> activityChanged;

private:
  void ensureSpeechController();
  void beginReadAloud(ReaderChunkList texts, std::int64_t chunk, std::int64_t offset);
  void handleSpeechChange();

  const TextReaderInputs& inputs;
  TextReaderLoading& loading;
  TextReaderPagination& pagination;
  const TextReaderLiveSettings& settings;
  TextReaderOverlays& overlays;
  std::function<bool()> screenShown;

  std::unique_ptr<readaloud::ReaderSpeechController> speechController;
  SpeechControllerFactory makeSpeechController;
  std::uint64_t speechStartGeneration = 0;
  std::optional<readaloud::ReaderSpeechParagraphHighlight> speechParagraph;
  bool speechWasActive = false;
  int speechChunkSeen = -1;
  int speechOffsetSeen = -1;
  // The voice reads the next chunk's start on the tail of the page in view.
  bool speechInTail = false;
  // Whether reading ran at the last activityChanged.
  bool speechActivityShown = false;
  std::optional<std::string> speechFailureKey;
  runtime::LifetimeToken lifetime;
  runtime::ScopedConnection speechChanged;
  runtime::ScopedConnection speechActivityChanged;
  runtime::ScopedConnection speechFailed;
};

} // namespace reader
