#pragma once
// The reading position of one text reader screen and the pages around it: the
// current chunk cut into pages for the screen's geometry through the screen's
// pagination cache, the neighbour chunks paginated at idle time, the layout
// anchor that keeps the text in view across layout changes, and page targets
// applied across chunks. It follows the book as it loads, the settings and
// the fonts. Main thread.
#include <sigc++/signal.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "reader/layout/ReaderPagePosition.h"
#include "reader/layout/ReaderPaginationCache.h"
#include "reader/layout/ReaderSpreadGeometry.h"
#include "reader/textreader/TextReaderLiveSettings.h"
#include "reader/textreader/TextReaderLoading.h"
#include "reader/textreader/TextReaderOverlays.h"
#include "reader/textreader/TextReaderSpreadLayout.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

namespace reader {

class TextReaderPagination {
public:
  struct Parts {
    TextReaderLoading& loading;
    const TextReaderLiveSettings& settings;
    const TextReaderOverlays& overlays;
  };
  // What else follows a layout change under the shown pages.
  struct LayoutChangeHooks {
    // Before the new pages: true when automatic paging must restart after them.
    std::function<bool(std::int64_t newSpreadCount)> prepare;
    // After the new pages are in and announced.
    std::function<void(bool restartAutoPaging)> settled;
  };

  explicit TextReaderPagination(Parts parts);
  ~TextReaderPagination();
  TextReaderPagination(const TextReaderPagination&) = delete;
  TextReaderPagination& operator=(const TextReaderPagination&) = delete;

  void setLayoutChangeHooks(LayoutChangeHooks hooks) { layoutHooks = std::move(hooks); }

  // --- Geometry and layout -------------------------------------------------------
  // The spread, the page's foot, the text style and the fonts the pages are laid out with.
  TextReaderSpreadLayout& spreadLayout() { return layout; }
  const TextReaderSpreadLayout& spreadLayout() const { return layout; }
  // The geometry the pages are shown in; pagination follows it.
  void setScreenGeometry(const ReaderSpreadGeometry& geometry);
  const ReaderSpreadGeometry& screenGeometry() const { return geometry; }
  std::string paginationLayoutID(ReaderSize viewport, std::int64_t spreadCount) const;

  // --- Pages ----------------------------------------------------------------------
  void repaginateCurrentChunk();
  // Paginates once the current burst of changes (a resize) has settled.
  void refreshPaginationSoon();
  std::vector<ReaderPageSlice> pages(std::int64_t chunk);
  std::optional<std::vector<ReaderPageSlice>> cachedPages(std::int64_t chunk);
  std::optional<ReaderPageTarget> adjacentPageTarget(bool forward);
  void applyPageTarget(const ReaderPageTarget& target);
  // Applies the target and keeps the given character as the position.
  void revealPageTarget(const ReaderPageTarget& target, std::int64_t characterOffset);
  void goToChunk(std::int64_t index);
  // Opens a chunk at a character, or at a page once paginated.
  void showPosition(std::int64_t chunk, std::int64_t characterOffset, std::optional<std::int64_t> pageIndex);
  // The pages shown side by side now.
  std::vector<ReaderPageSlice> currentSpreadPages() const;

  // --- Position -------------------------------------------------------------------
  std::int64_t currentChunkIndex() const { return chunkIndex; }
  std::int64_t currentPageIndex() const { return pageIndex; }
  std::int64_t currentCharacterOffset() const { return characterOffset; }
  // Where the shown spread starts: what brings the same spread back. The current offset may lie
  // further on (the middle of the pages a layout change keeps in view, a found match).
  std::int64_t spreadStartOffset() const;
  const std::vector<ReaderPageSlice>& currentPages() const { return pagesNow; }
  bool paginationReady() const { return ready; }
  // The viewport the current pages were laid out for.
  ReaderSize paginationViewport() const { return pagedViewport; }
  std::int64_t paginationSpreadCount() const { return spreadCount; }
  // Bumped by every applied page target; the shown transition goes with it.
  std::int64_t turnToken() const { return pageTurnToken; }
  // The current chapter, the page within it and its pages; (0, 1, 1) without
  // pages. The total is 0 until every chunk of the chapter is laid out (the
  // chapter is counted at idle time), the page 0 until those before it are.
  const ReaderChapterPageInfo& chapterPageInfo() const { return chapterInfo; }
  // The same for any page (the curl's neighbours too). Stores nothing.
  ReaderChapterPageInfo chapterPageInfo(std::int64_t chunk, std::int64_t page, std::int64_t pagesInChunk) const;

  // --- Layout anchor --------------------------------------------------------------
  // Keeps the middle of the visible pages as the layout anchor (once until the
  // next page turn) so a layout change brings the same text back on screen.
  void captureLayoutAnchorIfNeeded();
  // The same for a change that comes before the pages do (a settings reset).
  void anchorTextInView();
  // Keeps the start of the spread in view as its start (the find bar's foot comes or goes).
  void anchorSpreadStart();
  // The find bar's foot comes: the spread in view is remembered under its layout.
  void rememberSpreadBeforeFootChange();
  // The foot goes: the remembered spread comes back when it shows the place
  // (the match on show, else the start of the spread in view); else a spread
  // from the start of the one in view, which still shows the place.
  void keepPlaceThroughFootChange(std::int64_t chunk, std::int64_t offset);
  void clearLayoutAnchor() {
    layoutAnchor.clear();
    anchorIsSpreadStart = false;
    placeToKeep.reset();
  }
  std::optional<std::int64_t> layoutAnchorOffset() const { return layoutAnchor.offset; }

  // Anything shown changed (pages, position).
  sigc::signal<void()> changed;
  // The reading position moved (worth saving).
  sigc::signal<void()> positionChanged;

private:
  void followDocument(TextReaderLoading::Change change);
  void restoreInitialPosition();
  void clampChunkToDocument();
  void refreshPaginationIfNeeded();
  void syncCharacterOffsetWithPage();
  void setPageIndex(std::int64_t index);
  void setChunkIndex(std::int64_t index);
  // Neighbour chunks paginated at idle time, one per main-loop turn.
  void prefetchNeighbourChunks();
  void prefetchStep(std::string layoutID, std::int64_t around, std::vector<std::int64_t> candidates);
  void updateChapterPageInfo();
  // Work done between turns counted more of the chapter: the counter shows it at once.
  void announceChapterPageInfo();
  // The chapter of `chunk`, `page`'s place in it and its pages, from known page counts per chunk.
  ReaderChapterPageInfo chapterPageInfoFor(const std::map<std::int64_t, std::int64_t>& counts, std::int64_t chunk,
                                           std::int64_t page) const;
  // The chunks [start, end) of the chapter holding `chunk`.
  std::pair<std::int64_t, std::int64_t> chapterChunks(std::int64_t chunk) const;
  // Lays out the rest of the current chapter at idle time, one chunk a turn, for its total.
  void countChapterStep(std::string layoutID);
  // Pages flow from a chunk into the next within a run of a chapter's chunks.
  bool startsFlow(std::int64_t chunk) const;
  bool flowsIntoNext(std::int64_t chunk) const;
  // The units at the chunk's start that the previous chunk's last page shows.
  std::int64_t carryInto(std::int64_t chunk);
  std::vector<ReaderPageSlice> paginateChunk(std::int64_t chunk, std::int64_t carried);
  void recordPages(std::int64_t chunk, const std::vector<ReaderPageSlice>& computed);

  TextReaderLoading& loading;
  const TextReaderLiveSettings& settings;
  LayoutChangeHooks layoutHooks;

  TextReaderSpreadLayout layout;
  ReaderPaginationCache paginationCache{ReaderPaginationCache::readerEntryCount};

  std::int64_t chunkIndex = 0;
  std::int64_t pageIndex = 0;
  std::int64_t characterOffset = 0;
  std::vector<ReaderPageSlice> pagesNow;
  std::vector<ReaderPageSlice> nextChunkPages;
  bool ready = false;
  ReaderSize pagedViewport;
  std::int64_t spreadCount = 1;
  std::optional<std::int64_t> pendingPageIndex;
  ReaderPaginationLayoutAnchor layoutAnchor;
  bool anchorIsSpreadStart = false;
  struct RememberedSpread {
    std::string layoutID;
    std::int64_t chunk = 0;
    std::int64_t page = 0;
  };
  std::optional<RememberedSpread> spreadBeforeFootChange;
  std::optional<std::pair<std::int64_t, std::int64_t>> placeToKeep; // chunk, offset
  // The first page of a spread for `pages` that shows `placeToKeep`, from `index` on.
  std::int64_t spreadKeepingPlace(const std::vector<ReaderPageSlice>& pages, std::int64_t index, std::int64_t spreads,
                                  const std::string& layout) const;
  std::string paginationLayoutIDNow;
  ReaderSpreadGeometry geometry;
  std::int64_t pageTurnToken = 0;
  // Under one layout: each laid-out chunk's pages and the tail its last page takes from the next.
  std::map<std::int64_t, std::int64_t> pageCountCache;
  std::map<std::int64_t, std::int64_t> tailCache;
  std::string pageCountLayoutID;
  ReaderChapterPageInfo chapterInfo{0, 1, 1};

  runtime::SourceHandle paginationTask;
  runtime::SourceHandle paginationPrefetchTask;
  runtime::LifetimeToken lifetime;
  runtime::ScopedConnection documentWatch;
  runtime::ScopedConnection fontsWatch;
};

} // namespace reader
