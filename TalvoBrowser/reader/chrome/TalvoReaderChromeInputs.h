#pragma once
// Everything the reader's chrome is built from: values read from the reader
// screen and the reader that answers its controls. The chrome keeps almost no
// state of its own; the screen hands it a fresh set of inputs whenever
// something changes.
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/UUID.h"
#include "reader/bookshelf/ReaderPanels.h"
#include "reader/bookshelf/marks/ReaderBookmark.h"
#include "reader/formats/ReaderDocument.h"
#include "reader/layout/ReaderGeometryTypes.h"
#include "reader/layout/ReaderPagePosition.h"
#include "reader/screen/ReaderTheme.h"

namespace reader {

// The page turns the desktop page controls offer.
struct ReaderPageTurns {
  bool canTurnBackward = false;
  bool canTurnForward = false;
  // The book reads right to left: forward lies to the left.
  bool rightToLeft = false;
};

// What the chrome's controls ask of the reader, by name. A request the reader
// does not answer does nothing. The reader outlives its chrome, and an answer
// may hand the chrome new inputs.
class ReaderChromeOwner {
public:
  virtual ~ReaderChromeOwner() = default;
  virtual void setPanel(std::optional<TalvoReaderPanel>) {}
  virtual void goToChunk(std::int64_t) {}
  virtual void setCatalogTab(ReaderCatalogTab) {}
  virtual void setUsesTraditionalChinese(bool) {}
  virtual void dismiss() {}
  virtual void openBookshelf() {}
  virtual void openDownloads() {}
  virtual void openWindows() {}
  virtual void addBookmark() {}
  virtual void openSearch() {}
  virtual void previousChapter() {}
  virtual void nextChapter() {}
  virtual void turnBackward() {}
  virtual void turnForward() {}
  virtual void startSpeech() {}
  virtual void openBookmark(const ReaderBookmark&) {}
  virtual void removeBookmark(const foundation::UUID&) {}
  virtual void resetSettings() {}

  // Answers nothing: the chrome's requests before a reader is given.
  static ReaderChromeOwner& none();
};

// Makes the content of a panel or layer another part of the reader builds;
// empty while that part is not there (its panel then draws only the layer
// that closes it).
using ReaderChromeContentFactory = std::function<std::unique_ptr<Gtk::Widget>()>;

struct ReaderChromePanelContents {
  ReaderChromeContentFactory settings;
  ReaderChromeContentFactory fontPicker;
  ReaderChromeContentFactory backgroundPicker;
  ReaderChromeContentFactory autoPageSettings;
  // Shown for tts and its four sub-panels.
  ReaderChromeContentFactory readAloud;
  // Layers over the page while reading.
  ReaderChromeContentFactory coverProgress;
  ReaderChromeContentFactory autoPagingChip;
  ReaderChromeContentFactory readAloudChip;
};

struct TalvoReaderChromeInputs {
  // Never null.
  ReaderChromeOwner* actions = &ReaderChromeOwner::none();
  std::optional<TalvoReaderPanel> panel;
  std::int64_t currentChunkIndex = 0;
  ReaderTheme theme = ReaderTheme::paper;
  bool isNightModeEnabled = false;
  std::vector<ReaderBookmark> bookmarks; // newest first
  ReaderCatalogTab catalogTab = ReaderCatalogTab::catalog;
  bool isAutoPaging = false;
  bool usesTraditionalChinese = false;
  bool supportsChineseConversion = false;
  // The text shown is converted from the book's own script: the script button stands out.
  bool showsConvertedScript = false;
  bool isSpeechActive = false;
  ReaderEdgeInsets safeAreaInsets;
  std::string title;
  std::vector<ReaderNavigationChapter> chapters;
  ReaderChapterPageInfo chapterPageInfo;
  bool showsPassiveStatus = true;
  bool isInBookshelf = false;
  // The reader's bookshelf, downloads and windows buttons show only where it offers them.
  bool offersBookshelf = false;
  bool offersDownloads = false;
  bool offersWindows = false;
  std::int64_t windowCount = 1;
  bool canMoveToPreviousChapter = false;
  bool canMoveToNextChapter = false;
  bool allowsDesktopPageControls = true;
  ReaderPageTurns pageTurns;
  ReaderChromePanelContents contents;
};

} // namespace reader
