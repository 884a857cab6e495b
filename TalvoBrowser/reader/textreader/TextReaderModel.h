#pragma once
// The state of one text reader screen and what changes it: loading the book
// as a series of document snapshots, restoring and saving the reading
// position, the stored settings (shared live by every reader and window),
// paginating the current chunk through the screen's cache and turning pages,
// and the close command the screen offers the window. Main thread.
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/widget.h>

#include "chrome/commands/DesktopReaderCommandCollector.h"
#include "readaloud/text/ReaderSpeechParagraph.h"
#include "reader/bookshelf/ReaderPanels.h"
#include "reader/bookshelf/marks/ReaderBookmark.h"
#include "reader/find/ReaderFindController.h"
#include "reader/formats/ReaderDocument.h"
#include "reader/formats/ReaderDocumentStream.h"
#include "reader/layout/ReaderPagePosition.h"
#include "reader/layout/ReaderPaginationCache.h"
#include "reader/layout/ReaderSpreadGeometry.h"
#include "reader/layout/ReaderTextStyle.h"
#include "reader/screen/ReaderFontManager.h"
#include "reader/surfaces/ReaderNativeCurlCommand.h"
#include "reader/textreader/ReaderScriptConversion.h"
#include "reader/textreader/TextReaderAutoPaging.h"
#include "reader/textreader/TextReaderSettings.h"
#include "reader/textreader/TextReaderSource.h"
#include "reader/textreader/pages/ReaderPageTransition.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "runtime/UserDefaults.h"
#include "tabs/WindowOverviewModels.h"

namespace readaloud {
class ReaderSpeechController;
}

namespace reader {

// Stores a position; the error is the text the save alert shows.
using TextReaderProgressSaver = std::function<std::expected<void, std::string>(const ReaderReadingProgress&)>;

struct TextReaderInputs {
  TextReaderSource source;
  std::optional<ReaderReadingProgress> initialProgress;
  std::optional<std::string> archiveEntryPath;
  std::optional<std::string> sourceIdentifier; // document sources only
  TextReaderProgressSaver onProgressChange;    // none: nothing is saved
  bool isInBookshelf = false;
  std::int64_t coverIndex = 0;
  // The book's own cover picture (a bookshelf EPUB's); none: the generated cover.
  std::optional<std::filesystem::path> coverImageFile;
  std::function<void()> openBookshelf;
  std::function<void()> openDownloads;
  bool desktopCommandsEnabled = false;
  std::function<void(bool)> onDesktopOverlayChange;
  DesktopReaderCommandReporter desktopCommandReporter; // none: nothing is published
  std::function<void()> dismiss;
  // The window's tab and window overview, shown over the reader (none: not offered).
  std::function<std::optional<WindowOverviewConfiguration>()> windowOverview;
  // The window's pages and readers, for the windows badge; cheap to ask (none: 1).
  std::function<std::int64_t()> windowCount;
  // The downloads list shown inside the reader; none: the downloads action
  // goes to openDownloads, or there is none.
  std::function<std::unique_ptr<Gtk::Widget>()> desktopDownloadsContent;
};

class TextReaderModel : public sigc::trackable {
public:
  // A position stays this long unchanged before it is written.
  static constexpr std::chrono::milliseconds progressSaveDelay{500};
  // Page-area metrics.
  static constexpr double topPageInset = 64;
  static constexpr double bottomPageInsetMinimum = 42;
  static constexpr double minimumSpreadGap = 30;
  static constexpr double minimumTwoPageWidth = 400;
  static constexpr double twoPageLineCharacters = 14;
  static constexpr double minimumPageWidth = 120;

  TextReaderModel(TextReaderInputs inputs, runtime::UserDefaults& defaults);
  ~TextReaderModel();
  TextReaderModel(const TextReaderModel&) = delete;
  TextReaderModel& operator=(const TextReaderModel&) = delete;

  // --- Lifecycle ----------------------------------------------------------
  // Publishes the commands, normalises the settings and starts the load (once).
  void handleAppear();
  // Withdraws the commands, cancels the pending save and saves at once.
  void handleDisappear();
  // The window went to the background or the application ends: saves at once.
  void handleEnterBackground();
  bool hasAppeared() const { return appeared; }

  // --- Loading --------------------------------------------------------------
  std::string sourceKey() const { return inputs.source.sourceKey(inputs.sourceIdentifier); }
  std::string bookmarkKey() const { return sourceKey() + "#" + inputs.archiveEntryPath.value_or(""); }
  void applyDocument(ReaderDocument snapshot);
  void restoreInitialPosition(const ReaderDocument& document);
  // The chunk in the script the reader chose (unchanged for books without conversion).
  std::shared_ptr<const std::string> scriptConvertedText(std::int64_t chunk);
  // The book's title and chapter titles in the script shown (as stored for books without conversion).
  std::string shownBookTitle() const;
  const std::vector<ReaderNavigationChapter>& shownChapters() const;

  // --- Settings -------------------------------------------------------------
  const TextReaderSettings& settings() const { return stored; }
  runtime::UserDefaults& defaults() { return store; }
  // Desktop text scaling against 96 dpi; 1 when unknown.
  void setTextScale(double scale);
  double textScale() const { return scale; }

  // --- Pagination -------------------------------------------------------------
  // The spread for a container (no safe areas or reserved regions on the desktop).
  ReaderSpreadGeometry spreadGeometry(ReaderSize container) const;
  std::int64_t preferredSpreadCount(double availableWidth) const;
  // The geometry the pages are shown in; pagination follows it.
  void setScreenGeometry(const ReaderSpreadGeometry& geometry);
  const ReaderSpreadGeometry& screenGeometry() const { return geometry; }
  std::string paginationLayoutID(ReaderSize viewport, std::int64_t spreadCount) const;
  ReaderTextStyle textStyle() const;
  void repaginateCurrentChunk();
  std::vector<ReaderPageSlice> pages(std::int64_t chunk);
  std::optional<std::vector<ReaderPageSlice>> cachedPages(std::int64_t chunk);
  std::optional<ReaderPageTarget> adjacentPageTarget(bool forward);
  void applyPageTarget(const ReaderPageTarget& target);
  // One page (two with a two-page spread) forward or back, across chunks.
  bool turnPage(bool forward);
  void goToChunk(std::int64_t index);
  // The pages shown side by side now.
  std::vector<ReaderPageSlice> currentSpreadPages() const;

  // --- Saving -------------------------------------------------------------------
  void scheduleProgressSave();
  void saveProgressNow();
  void clearProgressSaveError();

  // --- Commands ---------------------------------------------------------------
  DesktopReaderCommandContext desktopCommandContext();
  bool desktopCommandsAvailable() const;
  void publishDesktopCommands();
  void dismiss();

  // --- State ------------------------------------------------------------------
  const std::optional<ReaderDocument>& document() const { return shownDocument; }
  const std::optional<std::string>& errorMessage() const { return loadError; }
  const std::optional<std::string>& progressSaveError() const { return saveError; }
  std::int64_t currentChunkIndex() const { return chunkIndex; }
  std::int64_t currentPageIndex() const { return pageIndex; }
  std::int64_t currentCharacterOffset() const { return characterOffset; }
  const std::vector<ReaderPageSlice>& currentPages() const { return pagesNow; }
  bool paginationReady() const { return ready; }
  std::int64_t paginationSpreadCount() const { return spreadCount; }
  const TextReaderInputs& readerInputs() const { return inputs; }
  bool isSpeechActive() const;

  // --- Overlays -----------------------------------------------------------------
  // What lies over the page: the open panel (none while reading), automatic
  // paging and the find bar. Each change emits overlaysChanged, not changed.
  const std::optional<TalvoReaderPanel>& panel() const { return openPanel; }
  void setPanel(std::optional<TalvoReaderPanel> value);
  bool isAutoPaging() const { return autoPaging; }
  void setAutoPaging(bool value);
  bool isReaderFindVisible() const { return findVisible; }
  void setReaderFindVisible(bool value);

  // The page's "search selection" menu item: opens find with the selected text.
  void searchSelection(const std::string& text);

  // --- Page highlights ------------------------------------------------------------
  // Ranges drawn behind a page's text, relative to the page's start (UTF-16).
  std::vector<Utf16Range> findHighlightRanges(const ReaderPageSlice& page) const;
  std::optional<Utf16Range> activeFindMatchRange(const ReaderPageSlice& page) const;
  std::optional<Utf16Range> speechHighlightRange(const ReaderPageSlice& page) const;
  ReaderColor speechHighlightColor() const;

  // Anything shown changed (document, pages, settings, error, alert).
  sigc::signal<void()> changed;
  sigc::signal<void()> overlaysChanged;
  // The ranges above changed; the pages redraw without repaginating.
  sigc::signal<void()> highlightsChanged;

  // --- Pages ----------------------------------------------------------------------
  // A turn in the stored mode: direct applies at once; cover and vertical
  // apply with their transition; curl issues a curl command that the curl
  // surface completes (at once while no curl surface is attached). Ignored
  // while pages are not ready, a curl turn runs or no page lies that way.
  bool turnPage(bool forward, bool animated);
  void turnBackward() { turnPage(false, true); }
  void turnForward() { turnPage(true, true); }
  bool canTurnBackward() const;
  bool canTurnForward() const;
  // Bumped by every applied page target; the shown transition goes with it.
  std::int64_t turnToken() const { return pageTurnToken; }
  bool pageTurnForward() const { return lastTurnForward; }
  ReaderPageTransition pageTurnTransition() const { return turnTransition; }
  ReaderPageTurnMode pageTurnMode() const { return stored.pageTurnMode(); }
  // The curl surface: its pending command, whether one is attached, its end of a turn.
  const std::optional<ReaderNativeCurlCommand>& nativeCurlCommand() const { return curlCommand; }
  void setCurlSurfaceAttached(bool attached);
  bool curlSurfaceAttached() const { return curlAttached; }
  void nativeCurlTurnCompleted(bool forward);
  // The curl surface stands in for the pages: curl mode while not paging automatically.
  bool curlActive() const { return pageTurnMode() == ReaderPageTurnMode::curl && !autoPaging; }
  // The spreads a turn back or forward would show (empty at either end).
  std::vector<ReaderPageSlice> previousSpreadPages();
  std::vector<ReaderPageSlice> nextSpreadPages();

  // Gestures of the page cells, in page points; ignored while a panel is
  // open or the find bar shows.
  void pageDragChanged(ReaderSize translation, ReaderPoint location);
  void pageDragEnded(ReaderSize translation, ReaderSize predictedTranslation, ReaderPoint location);
  void pageTapped(std::int64_t slot, std::int64_t spreadCount, ReaderPoint location, ReaderSize pageSize, double gap);
  void gutterTapped();
  // The spread stack's vertical offset and how long the page area eases to it.
  double verticalDragOffset() const { return verticalOffset; }
  std::chrono::milliseconds verticalDragEasing() const { return verticalEasing; }
  bool verticalDragIsActive() const { return verticalActive; }
  sigc::signal<void()> verticalDragChanged;

  // The current chapter, the page within it and its pages (chunks not paginated
  // yet count as the average of those that are); (0, 1, 1) without pages.
  const ReaderChapterPageInfo& chapterPageInfo() const { return chapterInfo; }

  // The operation guide covers the page until it is dismissed once.
  void showOperationGuideIfNeeded();
  void dismissOperationGuide();

  // --- Automatic paging -----------------------------------------------------------
  // The cover turns and scroll rows; it follows setAutoPaging and the stored
  // mode and speed by itself.
  TextReaderAutoPaging& autoPageSession() { return *autoPager; }
  const TextReaderAutoPaging& autoPageSession() const { return *autoPager; }

  // --- Find ---------------------------------------------------------------------
  // The find bar's query and the match on show (a UTF-16 range of the chunk as
  // shown), searched through the screen's controller on a worker.
  const ReaderFindSession& readerFind() const { return findSession; }
  const ReaderFindController& findController() const { return *readerFindController; }
  const foundation::UUID& readerFindFocusGeneration() const { return findFocusGeneration; }
  bool readerFindWantsFocusOnAppearance() const { return findWantsFocusOnAppearance; }
  bool isReaderFindQueryFocused() const { return findQueryFocused; }
  // Shows an empty find bar whose field takes the focus (a new generation each time).
  void openFind();
  // A new query searches forward from the page in view after the typing delay.
  void setFindQuery(const std::string& query);
  void runFind(const std::string& query, bool backwards, bool debounced);
  void stepFind(bool backwards);
  void closeFind();
  void dismissFindKeyboard();
  bool findShouldFocusOnAppearance(const foundation::UUID& generation) const;
  void findFocusChanged(bool focused, const foundation::UUID& generation);
  bool isFindSearching() const;
  bool findShowsNotFound() const;
  // Where the active match lies among the book's matches, once they are counted.
  std::optional<ReaderFindTally> findTally() const;
  // The active match was reached past an end of the book.
  bool findWrapped() const;
  bool lastFindWentBackwards() const { return findBackwards; }
  // The first page in view (its chunk and first character).
  std::optional<ReaderFindPlace> placeInView() const;
  // Shows the page holding the active match (the later page when it runs over a break).
  void revealActiveFindMatch();
  // The book grew or was replaced: an open search runs again.
  void refreshFindAfterDocumentChange();
  // More chunks of the same load arrived: a search that found nothing yet
  // runs again over them, and read-aloud gets them.
  void documentGrew(std::size_t previousChunkCount);
  ReaderFindTextVariant findTextVariant() const;
  // The find session, its searching state or its result changed.
  sigc::signal<void()> findChanged;

  // --- Actions --------------------------------------------------------------------
  // What the chrome's buttons, catalog and settings call.
  const std::vector<ReaderBookmark>& bookmarks();
  ReaderCatalogTab catalogTab() const { return shownCatalogTab; }
  void setCatalogTab(ReaderCatalogTab tab);
  // A bookmark at the shown page, first in the list; opens the catalog's bookmarks.
  void addBookmark();
  void openBookmark(const ReaderBookmark& bookmark);
  void deleteBookmark(const foundation::UUID& id);
  // The stored list changed (here or in another window): read it again.
  void reloadBookmarks();
  // Where a bookmark's first preview line starts in a chunk's text (0 when absent).
  static std::int64_t bookmarkPreviewOffset(const ReaderBookmark& bookmark, std::string_view chunkText);
  // The chapter holding the current chunk (-1 before the first chapter).
  std::int64_t currentChapterIndex() const;
  bool canMoveToPreviousChapter() const;
  bool canMoveToNextChapter() const;
  void goToPreviousChapter() { stepChapter(-1); }
  void goToNextChapter() { stepChapter(1); }
  void stepChapter(std::int64_t step);
  // Default appearance, night mode off, direct turns and cover paging; the
  // font family, paging speed and script stay.
  void resetReadingSettings();
  // Reads the book aloud from the shown page's first character, in the script shown.
  void startReadAloud();
  readaloud::ReaderSpeechController* speech() { return speechController.get(); }
  // The message key of the read-aloud start that failed, until it is dismissed or reading starts again.
  const std::optional<std::string>& speechFailure() const { return speechFailureKey; }
  void dismissSpeechFailure();
  // Tests give a controller over a scripted engine.
  using SpeechControllerFactory = std::function<std::unique_ptr<readaloud::ReaderSpeechController>()>;
  void setSpeechControllerFactory(SpeechControllerFactory factory) { makeSpeechController = std::move(factory); }
  const std::optional<readaloud::ReaderSpeechParagraphHighlight>& speechParagraphHighlight() const {
    return speechParagraph;
  }
  // The tab and window overview over the reader.
  bool isShowingWindowOverview() const { return windowOverviewShown; }
  void showWindowOverview();
  void closeWindowOverview();
  // The bookmark list or the catalog tab changed.
  sigc::signal<void()> bookmarksChanged;

  // --- Setting bindings ---------------------------------------------------------
  // Keeps the middle of the visible pages as the layout anchor (once until the
  // next page turn) so a layout change brings the same text back on screen.
  void captureLayoutAnchorIfNeeded();
  std::optional<std::int64_t> layoutAnchorOffset() const { return layoutAnchor.offset; }
  ReaderFontManager& readerFontManager() { return fontManager; }
  // --- Desktop commands and downloads ---
  // Find is offered while the commands are and a book is shown without read-aloud.
  bool desktopFindAvailable() const;
  // The Find command: opens the find bar, or asks its field for the keys again.
  void desktopFind();
  // The chrome's downloads button: the list inside the reader, else the host's
  // downloads screen; empty when there is neither.
  std::function<void()> downloadsAction();
  bool isShowingDesktopDownloads() const { return showingDesktopDownloads; }
  void showDesktopDownloads();
  void closeDesktopDownloads();
  // The find bar's field should take the keys (it is already shown).
  sigc::signal<void()> readerFindFocusRequested;

private:
  void startLoading();
  void finishLoading(std::optional<std::string> failure);
  void settingsChanged();
  void syncCharacterOffsetWithPage();
  void setPageIndex(std::int64_t index);
  void setChunkIndex(std::int64_t index);
  void refreshPaginationSoon();
  void refreshPaginationIfNeeded();
  std::int64_t chunkCount() const;
  std::int64_t chunkLength(std::int64_t chunk);
  bool firstLineIsChapterTitle(std::int64_t chunk) const;
  ReaderScriptVariant scriptVariant() const;
  // The chapter titles converted for one document, length of list and script.
  struct ShownChapters {
    std::string document;
    std::size_t count = 0;
    ReaderScriptVariant script = ReaderScriptVariant::simplified;
    std::vector<ReaderNavigationChapter> chapters;
  };
  mutable std::optional<ShownChapters> shownChapterTitles;
  std::vector<bool> desktopCommandSignature() const;

  TextReaderInputs inputs;
  runtime::UserDefaults& store;
  TextReaderSettings stored;
  double scale = 1;

  // Owned per screen.
  ReaderFontManager fontManager;
  ReaderPaginationCache paginationCache{ReaderPaginationCache::readerEntryCount};
  ReaderScriptConversionCache scriptCache;
  std::unique_ptr<readaloud::ReaderSpeechController> speechController; // made when read-aloud starts

  // Loading.
  std::unique_ptr<ReaderDocumentStream> loadStream;
  std::optional<ReaderDocument> shownDocument;
  std::optional<std::string> loadError;

  // Position and pages.
  std::int64_t chunkIndex = 0;
  std::int64_t pageIndex = 0;
  std::int64_t characterOffset = 0;
  std::vector<ReaderPageSlice> pagesNow;
  std::vector<ReaderPageSlice> nextChunkPages;
  bool ready = false;
  ReaderSize paginationViewport;
  std::int64_t spreadCount = 1;
  std::optional<std::int64_t> pendingPageIndex;
  ReaderPaginationLayoutAnchor layoutAnchor;
  std::string paginationLayoutIDNow;
  ReaderSpreadGeometry geometry;
  std::int64_t pageTurnToken = 0;
  mutable std::optional<std::pair<ReaderFont, double>> fontLineHeightMemo;

  // Saving and commands.
  runtime::SourceHandle progressSaveTask;
  runtime::SourceHandle paginationTask;
  std::optional<std::string> saveError;
  foundation::UUID desktopCommandOwnerID = foundation::UUID::random();
  bool isDesktopCommandPublisherActive = false;
  std::vector<bool> publishedSignature;
  bool appeared = false;
  bool loadStarted = false;

  // Overlays.
  std::optional<TalvoReaderPanel> openPanel;
  bool autoPaging = false;
  bool findVisible = false;

  sigc::connection defaultsChanged;
  sigc::connection fontsChanged;

  // --- Pages ----------------------------------------------------------------------
  bool pageGesturesAllowed() const;
  std::vector<ReaderPageSlice> spreadPages(const ReaderPageTarget& target);
  void applyTurn(const ReaderPageTarget& target, ReaderPageTransition transition);
  void setVerticalDrag(double offset, std::chrono::milliseconds easing);
  void verticalDragEnded(double dy, double predictedDy);
  void snapBackVerticalDrag();
  bool lastTurnForward = true;
  ReaderPageTransition turnTransition = ReaderPageTransition::none;
  std::optional<ReaderNativeCurlCommand> curlCommand;
  bool curlAttached = false;
  double verticalOffset = 0;
  std::chrono::milliseconds verticalEasing{0};
  bool verticalActive = false;
  runtime::SourceHandle verticalDragSettleTask;
  // Neighbour chunks paginated at idle time, one per main-loop turn.
  void prefetchNeighbourChunks();
  void prefetchStep(std::string layoutID, std::int64_t around, std::vector<std::int64_t> candidates);
  void updateChapterPageInfo();
  runtime::SourceHandle paginationPrefetchTask;
  std::map<std::int64_t, std::int64_t> pageCountCache;
  std::string pageCountLayoutID;
  ReaderChapterPageInfo chapterInfo{0, 1, 1};

  runtime::LifetimeToken lifetime;

  // --- Find ---------------------------------------------------------------------
  // Disconnects when it goes, before the objects it listens to.
  struct ScopedConnection {
    sigc::connection connection;
    ScopedConnection() = default;
    explicit ScopedConnection(sigc::connection made) : connection(std::move(made)) {}
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(sigc::connection made) {
      connection.disconnect();
      connection = std::move(made);
      return *this;
    }
    ~ScopedConnection() { connection.disconnect(); }
  };
  void handleFindResultChange();
  void handleSettingsChangeForFind();
  std::optional<Utf16Range> pageIntersection(const ReaderPageSlice& page, std::int64_t chunk, Utf16Range range) const;
  std::unique_ptr<ReaderFindController> readerFindController = std::make_unique<ReaderFindController>();
  ReaderFindSession findSession;
  foundation::UUID findFocusGeneration = foundation::UUID::random();
  bool findWantsFocusOnAppearance = false;
  bool findQueryFocused = false;
  std::optional<foundation::UUID> handledFindResult;
  // Where reading was when the bar opened: closing it without a step to a match goes back there.
  std::optional<ReaderFindPlace> findOrigin;
  bool findHitChosen = false;
  bool findBackwards = false;
  bool activeMatchInView() const;
  bool findScriptIsTraditional = stored.usesTraditionalChinese;
  ScopedConnection findControllerChanged{readerFindController->changed.connect([this] { handleFindResultChange(); })};
  ScopedConnection findSettingsWatch{changed.connect([this] { handleSettingsChangeForFind(); })};

  // --- Actions --------------------------------------------------------------------
  void ensureSpeechController();
  void beginReadAloud(std::vector<std::string> texts, std::int64_t chunk, std::int64_t offset);
  std::uint64_t speechStartGeneration = 0;
  void handleSpeechChange();
  void updateSpeechHighlight();
  std::vector<ReaderBookmark> bookmarkList;
  bool bookmarksLoaded = false;
  ReaderCatalogTab shownCatalogTab = ReaderCatalogTab::catalog;
  SpeechControllerFactory makeSpeechController;
  std::optional<readaloud::ReaderSpeechParagraphHighlight> speechParagraph;
  bool speechWasActive = false;
  int speechChunkSeen = -1;
  int speechOffsetSeen = -1;
  ScopedConnection speechChanged;
  // Whether read-aloud ran at the last overlaysChanged: its start and end change what lies over the page.
  bool speechActivityShown = false;
  ScopedConnection speechActivityChanged;
  std::optional<std::string> speechFailureKey;
  ScopedConnection speechFailed;
  bool windowOverviewShown = false;
  // --- Desktop commands and downloads ---
  bool showingDesktopDownloads = false;

  // --- Automatic paging -----------------------------------------------------------
  // Last: it watches the signals above and goes first.
  std::unique_ptr<TextReaderAutoPaging> autoPager = std::make_unique<TextReaderAutoPaging>(*this);
};

} // namespace reader
