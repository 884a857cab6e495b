#pragma once
// Everything the reader's chrome is built from: values read from the reader
// screen, the setters that stand for its two-way settings and state, and the
// screen's actions. The chrome keeps almost no state of its own; the screen
// hands it a fresh set of inputs whenever something changes.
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
struct ReaderPageActions {
  bool canTurnBackward = false;
  bool canTurnForward = false;
  // The book reads right to left: forward lies to the left.
  bool rightToLeft = false;
  std::function<void()> previous;
  std::function<void()> next;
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
  std::optional<TalvoReaderPanel> panel;
  std::function<void(std::optional<TalvoReaderPanel>)> setPanel;
  std::int64_t currentChunkIndex = 0;
  std::function<void(std::int64_t)> setCurrentChunkIndex;
  ReaderTheme theme = ReaderTheme::paper;
  bool isNightModeEnabled = false;
  std::function<void(bool)> setNightModeEnabled;
  std::vector<ReaderBookmark> bookmarks; // newest first
  ReaderCatalogTab catalogTab = ReaderCatalogTab::catalog;
  std::function<void(ReaderCatalogTab)> setCatalogTab;
  bool isAutoPaging = false;
  bool usesTraditionalChinese = false;
  std::function<void(bool)> setUsesTraditionalChinese;
  bool supportsChineseConversion = false;
  bool isSpeechActive = false;
  ReaderEdgeInsets safeAreaInsets;
  std::string title;
  std::vector<ReaderNavigationChapter> chapters;
  ReaderChapterPageInfo chapterPageInfo;
  bool showsPassiveStatus = true;
  bool isInBookshelf = false;
  std::function<void()> dismiss;
  std::function<void()> openBookshelf; // empty: no bookshelf
  std::function<void()> openDownloads; // empty: no downloads button
  std::function<void()> openWindows;   // empty: no windows item
  std::int64_t windowCount = 1;
  std::function<void()> addBookmark;
  std::function<void()> openSearch;
  std::function<void()> previousChapter;
  std::function<void()> nextChapter;
  bool canMoveToPreviousChapter = false;
  bool canMoveToNextChapter = false;
  bool allowsDesktopPageControls = true;
  ReaderPageActions pageActions;
  std::function<void()> startSpeech;
  std::function<void(const ReaderBookmark&)> openBookmark;
  std::function<void(const foundation::UUID&)> removeBookmark;
  std::function<void()> resetSettings;
  ReaderChromePanelContents contents;
};

} // namespace reader
