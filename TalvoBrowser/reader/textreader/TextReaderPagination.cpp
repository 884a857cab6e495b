/*
 * Turns a reading position (chunk, page, character offset) into laid-out pages and keeps that
 * position steady while the book, the window, the settings or the fonts change. Document, geometry
 * and font changes go to refreshPaginationSoon, and the check it schedules repaginates only when
 * something differs from what the pages were laid out for. The layout ID string ties the state
 * together: it keys the page cache, the page counts and the tails, and idle work begun under
 * another ID is dropped. Repaginating picks the page from a pending page, else the layout anchor,
 * else the character offset. Idle steps then lay out the neighbour chunks and count the chapter's
 * pages.
 */
#include "reader/textreader/TextReaderPagination.h"

#include <algorithm>
#include <cmath>

#include "reader/formats/ReaderDocument.h"
#include "reader/layout/ReaderPagination.h"
#include "reader/textreader/TextReaderPageRanges.h"

namespace reader {

namespace {

// Whole numbers keep tiny floating-point differences out of the layout ID. Callers multiply by 100
// first to keep two decimals, so a line height of 1.5 becomes "150".
std::string rounded(double value) { return std::to_string(std::llround(value)); }

// The upper bound stays at 0 for an empty list, since std::clamp needs its low bound not above its
// high one. Index 7 of 5 pages gives 4; any index of 0 pages gives 0.
std::int64_t clampIndex(std::int64_t index, std::size_t count) {
  return std::clamp<std::int64_t>(index, 0, std::max<std::int64_t>(static_cast<std::int64_t>(count) - 1, 0));
}

// Pages flow across the chunks of a chapter in runs of this many, so reaching a
// page never lays out more than the chunks before it in its run.
constexpr std::int64_t flowChunkCount = 8;
// A chapter of more chunks than this gets no page total: counting it would keep
// the reader busy for too long.
constexpr std::int64_t countedChapterChunkLimit = 2048;

} // namespace

TextReaderPagination::TextReaderPagination(Parts parts)
    : loading(parts.loading), settings(parts.settings), layout(parts.settings, parts.overlays) {
  documentWatch = loading.documentChanged.connect(
      [this](TextReaderLoading::Change change, std::size_t) { followDocument(change); });
  fontsWatch = layout.readerFontManager().signalChanged().connect([this] { refreshPaginationSoon(); });
}

// Runs before the members are destroyed: the timer and idle callbacks capture this and are wrapped
// by this token's guard.
TextReaderPagination::~TextReaderPagination() { lifetime.end(); }

void TextReaderPagination::followDocument(TextReaderLoading::Change change) {
  using Change = TextReaderLoading::Change;
  switch (change) {
  case Change::given:
    restoreInitialPosition();
    refreshPaginationSoon();
    break;
  case Change::opened:
  case Change::replaced:
    if (change == Change::opened) {
      restoreInitialPosition();
    } else {
      // Unlike an opened book, a replaced one keeps the reader's chunk, limited to the new length.
      // Clearing ready forces a repagination even if the layout ID comes out the same.
      clampChunkToDocument();
      ready = false;
    }
    // With no old pages, repaginateCurrentChunk sees no layout change, so it captures no new
    // anchor from text that is gone and a restored anchor stays in force.
    pagesNow.clear();
    nextChunkPages.clear();
    refreshPaginationSoon();
    break;
  case Change::grew:
    clampChunkToDocument();
    // A complete book lets pages flow into the next chunk: its layout differs.
    refreshPaginationSoon();
    break;
  // The layout ID ends in ":loading" until the document is complete and in ":flowing" after, so
  // the refresh finds a new ID once that has switched.
  case Change::finished: refreshPaginationSoon(); break;
  case Change::failed:
    pagesNow.clear();
    nextChunkPages.clear();
    ready = false;
    break;
  }
}

// Runs when a document is given and again when it is opened, so a position limited by a still
// empty book is worked out afresh from the saved progress.
void TextReaderPagination::restoreInitialPosition() {
  clearLayoutAnchor();
  const auto count = loading.chunkCount();
  const auto& saved = loading.initialProgress();
  // A saved chunk 12 in a book of 10 chunks becomes 9. With no chunks yet, or nothing saved, it is
  // 0.
  chunkIndex = std::clamp<std::int64_t>(saved ? saved->chunkIndex : 0, 0, std::max<std::int64_t>(count - 1, 0));
  const std::int64_t offset = std::max<std::int64_t>(saved ? saved->characterOffset.value_or(0) : 0, 0);
  // A file that shrank since the save keeps the position inside its chunk.
  characterOffset = count > 0 ? std::min(offset, loading.chunkLength(chunkIndex)) : 0;
  // The saved text leads the spread until the first turn, through every layout on the way (the
  // window reaching its size, the book finishing loading, the fonts arriving).
  layoutAnchor.offset = characterOffset;
  // Makes repaginateCurrentChunk put the anchor's page first in the spread instead of stepping
  // back half a spread.
  anchorIsSpreadStart = true;
  pendingPageIndex.reset();
  ready = false;
}

// Writes chunkIndex directly, so no positionChanged goes out when a shorter document moves the
// reader.
void TextReaderPagination::clampChunkToDocument() {
  chunkIndex = std::min(chunkIndex, std::max<std::int64_t>(loading.chunkCount() - 1, 0));
}

void TextReaderPagination::setScreenGeometry(const ReaderSpreadGeometry& next) {
  if (next == geometry) return;
  geometry = next;
  refreshPaginationSoon();
}

// Names everything here that decides where pages break, so equal IDs mean interchangeable pages; a
// new setting that affects layout must be added here. A viewport of 800 by 600 with font size 18
// and line height 1.5 gives "800x600:1800:150" after the document's ID. Without a document the ID
// is empty.
std::string TextReaderPagination::paginationLayoutID(ReaderSize viewport, std::int64_t spreads) const {
  const auto& shownDocument = loading.document();
  if (!shownDocument) return {};
  const auto& stored = settings.values();
  const double scale = settings.textScale();
  // The setting counts only for a document that can be converted, so switching it on any other
  // book leaves the pages valid.
  const bool traditional = shownDocument->supportsChineseConversion && stored.usesTraditionalChinese;
  const auto font = layout.font();
  return shownDocument->id.uuidString() + ":" + rounded(viewport.width) + "x" + rounded(viewport.height) + ":" +
         rounded(stored.effectiveFontSize(scale) * 100) + ":" + rounded(stored.lineHeight * 100) + ":" +
         rounded(stored.letterSpacing * 100) + ":" + rounded(stored.pageMargin * 100) + ":" + std::to_string(spreads) +
         ":" + font.family + ":" + (traditional ? "traditional" : "simplified") +
         (shownDocument->isComplete ? ":flowing" : ":loading");
}

void TextReaderPagination::refreshPaginationSoon() {
  // Yields once, so a burst of changes (a resize) settles before paginating.
  paginationTask =
      runtime::runAfter(std::chrono::milliseconds(0), lifetime.guard([this] { refreshPaginationIfNeeded(); }));
}

void TextReaderPagination::refreshPaginationIfNeeded() {
  if (!loading.document()) return;
  const auto viewport = geometry.viewport;
  // Written as a negated comparison so that a NaN size is refused along with zero and negative
  // ones.
  if (!(viewport.width > 0) || !(viewport.height > 0)) return;
  const auto layout = paginationLayoutID(viewport, geometry.spreadCount);
  // The viewport is compared exactly as well, because the ID holds it only in whole points: 800.2
  // and 800.4 share an ID but still repaginate.
  if (!ready || pagedViewport != viewport || spreadCount != geometry.spreadCount || pagesNow.empty() ||
      pagesNow.front().chunkIndex != chunkIndex || paginationLayoutIDNow != layout)
    repaginateCurrentChunk();
}

// The order matters: the layout change is judged and the anchor captured against the old pages,
// then the new layout takes over, then the page is chosen, and listeners hear of it only once
// pages, index and offset agree.
void TextReaderPagination::repaginateCurrentChunk() {
  if (!loading.document()) return;
  // Also the path for a document with no chunks yet: the pages go and listeners are told, while
  // the position itself is left alone.
  if (chunkIndex < 0 || chunkIndex >= loading.chunkCount()) {
    pagesNow.clear();
    ready = false;
    changed.emit();
    return;
  }
  const auto viewport = geometry.viewport;
  const auto spreads = geometry.spreadCount;
  const auto layout = paginationLayoutID(viewport, spreads);
  // The text on screen stays on screen when the layout changes under it.
  const bool layoutChanged = !paginationLayoutIDNow.empty() && paginationLayoutIDNow != layout && !pagesNow.empty() &&
                             pagesNow.front().chunkIndex == chunkIndex;
  // Automatic paging resumes from the text on screen once the new pages are in.
  const bool restartPaging = layoutChanged && layoutHooks.prepare && layoutHooks.prepare(spreads);
  // Must come before spreadCount is overwritten, since it measures the spread still on screen. A
  // pending page decides the place by itself, so no anchor is taken then.
  if (layoutChanged && !pendingPageIndex)
    layoutAnchor.captureIfNeeded(pageIndex, pageRanges(pagesNow), spreadCount, characterOffset);

  ready = false;
  // Set before the call to pages, which builds its layout ID and carry from these two members
  // rather than from the screen geometry.
  pagedViewport = viewport;
  spreadCount = spreads;
  paginationCache.activate(layout);
  paginationLayoutIDNow = layout;

  auto pages = this->pages(chunkIndex);
  std::int64_t index = 0;
  if (pendingPageIndex) {
    // The page was asked for before the chunk was laid out, so it may lie past the end: page 12 of
    // 9 pages becomes 8. It is used once.
    index = clampIndex(*pendingPageIndex, pages.size());
    pendingPageIndex.reset();
  } else if (layoutAnchor.offset) {
    index = ReaderPagination::pageIndex(*layoutAnchor.offset, pageRanges(pages));
    // A captured anchor marks the middle of the visible text, so its page belongs half a spread
    // in. With two pages side by side and the anchor on page 5, the spread starts at 4 and shows 4
    // and 5.
    if (spreads >= 2 && !anchorIsSpreadStart) index = std::max<std::int64_t>(index - spreads / 2, 0);
  } else {
    index = ReaderPagination::pageIndex(characterOffset, pageRanges(pages));
  }
  // Adjusts the chosen index once. Both records are dropped afterwards so that a later layout
  // change does not jump back to an old spread.
  if (placeToKeep) {
    index = spreadKeepingPlace(pages, index, spreads, layout);
    placeToKeep.reset();
    spreadBeforeFootChange.reset();
  }
  pagesNow = std::move(pages);
  nextChunkPages = cachedPages(chunkIndex + 1).value_or(std::vector<ReaderPageSlice>{});
  // The next chunk is laid out right away only when the spread runs past this one: at index 9 of
  // 10 pages with two side by side, one page is left and the second must come from there.
  // Otherwise cached pages, or the idle prefetch, will do.
  if (spreads >= 2 && static_cast<std::int64_t>(pagesNow.size()) - index < spreads)
    nextChunkPages = this->pages(chunkIndex + 1);
  ready = true;
  setPageIndex(index);
  // setPageIndex returns early when the index is unchanged, yet the pages under it are new, so the
  // offset and chapter counter are brought up to date here too.
  syncCharacterOffsetWithPage();
  changed.emit();
  if (layoutChanged && layoutHooks.settled) layoutHooks.settled(restartPaging);
  prefetchNeighbourChunks();
}

// An empty result for a chunk outside the book is how adjacentPageTarget learns that it has
// reached either end. On a cache miss this may recurse through carryInto to earlier chunks, but no
// further than the start of the run: in a chapter starting at chunk 4, chunk 13 needs only chunk
// 12, where a run begins.
std::vector<ReaderPageSlice> TextReaderPagination::pages(std::int64_t chunk) {
  if (chunk < 0 || chunk >= loading.chunkCount()) return {};
  const auto layout = paginationLayoutID(pagedViewport, spreadCount);
  if (auto cached = paginationCache.cachedPages(chunk, layout)) return std::move(*cached);
  // Worked out before the cache computes: the chunks before it go through the cache too.
  const auto carried = carryInto(chunk);
  return paginationCache.pages(chunk, layout, [&] { return paginateChunk(chunk, carried); });
}

// Lays out one chunk without its first `carried` units, which the previous chunk's last page
// already shows, and offers it the next chunk's text to fill its own last page. Count and tail are
// recorded here; storing the pages is up to the caller.
std::vector<ReaderPageSlice> TextReaderPagination::paginateChunk(std::int64_t chunk, std::int64_t carried) {
  const auto text = loading.scriptConvertedText(chunk);
  auto style = layout.textStyle();
  style.firstLineIsTitle = loading.firstLineIsChapterTitle(chunk);
  const auto& document = *loading.document();
  ReaderChunkSeam seam;
  seam.carriedIn = carried;
  // Declared outside the branch so that the text handed to the seam stays alive until paginate has
  // returned.
  std::shared_ptr<const std::string> following;
  if (flowsIntoNext(chunk)) {
    following = loading.scriptConvertedText(chunk + 1);
    seam.following = *following;
    seam.followingImages = &document.inlineImages(chunk + 1);
  }
  auto computed = ReaderPagination::paginate(*text, chunk, style, document.inlineImages(chunk), pagedViewport, seam);
  recordPages(chunk, computed);
  return computed;
}

// Runs begin at the chapter's first chunk and every flowChunkCount chunks after it: a chapter
// starting at chunk 20 has runs at 20, 28 and 36. The early break relies on chapters being sorted
// by chunk index.
bool TextReaderPagination::startsFlow(std::int64_t chunk) const {
  const auto& document = loading.document();
  if (!document || chunk <= 0) return true;
  std::int64_t chapterStart = 0;
  for (const auto& chapter : document->chapters) {
    if (chapter.chunkIndex > chunk) break;
    chapterStart = chapter.chunkIndex;
  }
  return (chunk - chapterStart) % flowChunkCount == 0;
}

// Uses the same startsFlow test as carryInto, so a chunk is offered its successor's text exactly
// where the successor will ask for a carry. The two must stay in step, or text would be shown
// twice or skipped at the seam.
bool TextReaderPagination::flowsIntoNext(std::int64_t chunk) const {
  const auto& document = loading.document();
  return document && document->isComplete && chunk + 1 < loading.chunkCount() && !startsFlow(chunk + 1);
}

std::int64_t TextReaderPagination::carryInto(std::int64_t chunk) {
  if (startsFlow(chunk)) return 0;
  // Tails are valid only under the layout they were recorded for. A known one saves fetching or
  // laying out the previous chunk.
  if (pageCountLayoutID == paginationLayoutID(pagedViewport, spreadCount))
    if (const auto known = tailCache.find(chunk - 1); known != tailCache.end()) return known->second;
  const auto before = pages(chunk - 1);
  return before.empty() ? 0 : before.back().tailLength;
}

// Counts and tails are dropped together when the layout changes and written together for each
// chunk. countChapterStep relies on this: a chunk with a count also has a tail.
void TextReaderPagination::recordPages(std::int64_t chunk, const std::vector<ReaderPageSlice>& computed) {
  const auto layout = paginationLayoutID(pagedViewport, spreadCount);
  if (pageCountLayoutID != layout) {
    pageCountLayoutID = layout;
    pageCountCache.clear();
    tailCache.clear();
  }
  pageCountCache[chunk] = static_cast<std::int64_t>(computed.size());
  tailCache[chunk] = computed.empty() ? 0 : computed.back().tailLength;
}

// Never lays anything out, so nullopt means either a chunk outside the book or one not in the
// cache under this layout.
std::optional<std::vector<ReaderPageSlice>> TextReaderPagination::cachedPages(std::int64_t chunk) {
  if (chunk < 0 || chunk >= loading.chunkCount()) return std::nullopt;
  return paginationCache.cachedPages(chunk, paginationLayoutID(pagedViewport, spreadCount));
}

// Leaves the pages alone: the caller must either have put the new chunk's pages in place or clear
// ready so that they are laid out again.
void TextReaderPagination::setChunkIndex(std::int64_t index) {
  if (index == chunkIndex) return;
  chunkIndex = index;
  positionChanged.emit();
}

void TextReaderPagination::setPageIndex(std::int64_t index) {
  if (index == pageIndex) return;
  pageIndex = index;
  syncCharacterOffsetWithPage();
  positionChanged.emit();
}

void TextReaderPagination::syncCharacterOffsetWithPage() {
  if (pageIndex < 0 || pageIndex >= static_cast<std::int64_t>(pagesNow.size())) return;
  // While an anchor is held the offset stays on it instead of moving to the page's start, so a
  // series of resizes does not drift through the text.
  characterOffset =
      layoutAnchor.offset ? *layoutAnchor.offset : pagesNow[static_cast<std::size_t>(pageIndex)].range.location;
  updateChapterPageInfo();
}

void TextReaderPagination::prefetchNeighbourChunks() {
  // Prefetching and chapter counting share this one handle, so a new round also stops a count
  // still under way.
  paginationPrefetchTask.cancel();
  if (!loading.document()) return;
  prefetchStep(paginationLayoutID(pagedViewport, spreadCount), chunkIndex, {chunkIndex + 1, chunkIndex - 1});
}

void TextReaderPagination::prefetchStep(std::string layoutID, std::int64_t around,
                                        std::vector<std::int64_t> candidates) {
  paginationPrefetchTask = runtime::runWhenIdle(lifetime.guard([this, layoutID, around, candidates]() mutable {
    // Skips candidates that cannot be used and lays out at most one, leaving the rest for the next
    // idle turn.
    while (!candidates.empty()) {
      const auto candidate = candidates.front();
      candidates.erase(candidates.begin());
      // A setting changed since the prefetch began: its pages would be stale.
      if (!loading.document() || candidate < 0 || candidate >= loading.chunkCount() ||
          paginationLayoutID(pagedViewport, spreadCount) != layoutID)
        continue;
      auto computed = pages(candidate);
      // Filled only if the reader is still in the chunk the prefetch began from; after a move
      // these pages would belong to the wrong neighbour. In other cases the layout may still have
      // completed a count, so only the counter is refreshed.
      if (candidate == around + 1 && chunkIndex == around && nextChunkPages.empty()) {
        nextChunkPages = std::move(computed);
        updateChapterPageInfo();
        changed.emit();
      } else {
        announceChapterPageInfo();
      }
      break;
    }
    // One chunk per main-loop turn, so input and drawing come between.
    if (!candidates.empty())
      prefetchStep(std::move(layoutID), around, std::move(candidates));
    else
      countChapterStep(std::move(layoutID));
  }));
}

// With chapters at chunks 0, 5 and 9 in a book of 12, chunk 6 gives [5, 9) and chunk 10 gives [9,
// 12).
std::pair<std::int64_t, std::int64_t> TextReaderPagination::chapterChunks(std::int64_t chunk) const {
  const auto chunks = loading.chunkCount();
  const auto& document = loading.document();
  if (!document || chunks == 0) return {0, 0};
  std::int64_t start = 0;
  std::int64_t end = chunks;
  for (const auto& chapter : document->chapters) {
    if (chapter.chunkIndex <= chunk) {
      start = chapter.chunkIndex;
    } else {
      end = chapter.chunkIndex;
      break;
    }
  }
  start = std::clamp<std::int64_t>(start, 0, chunks - 1);
  // Keeps at least one chunk in the range and its end inside the book.
  return {start, std::clamp<std::int64_t>(end, start + 1, chunks)};
}

void TextReaderPagination::countChapterStep(std::string layoutID) {
  // The chapter's total is shown once every chunk of it is laid out: one chunk a turn, in order.
  paginationPrefetchTask = runtime::runWhenIdle(lifetime.guard([this, layoutID]() mutable {
    if (!loading.document() || !loading.document()->isComplete ||
        paginationLayoutID(pagedViewport, spreadCount) != layoutID || pageCountLayoutID != layoutID)
      return;
    // Read when the step runs, not when it was scheduled, so the count follows a reader who has
    // moved on to another chapter.
    const auto [start, end] = chapterChunks(chunkIndex);
    if (end - start > countedChapterChunkLimit) return;
    // Handles the first uncounted chunk and schedules the next step. Going in order guarantees the
    // tail lookup: the chapter's first chunk starts a run and needs none, and any later chunk is
    // reached only after the one before it was counted.
    for (auto k = start; k < end; ++k) {
      if (pageCountCache.contains(k)) continue;
      // Pages served from the cache are not recorded by pages, so their count is picked up here.
      // Chunks laid out just for the total keep only their count and tail; their pages do not
      // enter the cache.
      if (auto cached = paginationCache.cachedPages(k, layoutID))
        recordPages(k, *cached);
      else
        paginateChunk(k, startsFlow(k) ? 0 : tailCache.at(k - 1));
      countChapterStep(std::move(layoutID));
      return;
    }
    // Every chunk of the chapter is counted: the total goes up once.
    announceChapterPageInfo();
  }));
}

// Emits only when the counter differs, so idle work that changes nothing shown causes no redraw.
void TextReaderPagination::announceChapterPageInfo() {
  const auto before = chapterInfo;
  updateChapterPageInfo();
  if (chapterInfo != before) changed.emit();
}

void TextReaderPagination::updateChapterPageInfo() {
  if (!loading.document() || !(pagedViewport.width > 0) || !(pagedViewport.height > 0)) {
    chapterInfo = {0, 1, 1};
    return;
  }
  // Counts from another layout would give wrong numbers. With none, the total is 0 and the page is
  // known only in the chapter's first chunk.
  if (pageCountLayoutID != paginationLayoutID(pagedViewport, spreadCount)) {
    chapterInfo = chapterPageInfoFor({}, chunkIndex, pageIndex);
    return;
  }
  chapterInfo = chapterPageInfoFor(pageCountCache, chunkIndex, pageIndex);
}

ReaderChapterPageInfo TextReaderPagination::chapterPageInfo(std::int64_t chunk, std::int64_t page,
                                                            std::int64_t pagesInChunk) const {
  if (!loading.document()) return {0, 1, 1};
  std::map<std::int64_t, std::int64_t> counts;
  if (pageCountLayoutID == paginationLayoutID(pagedViewport, spreadCount)) counts = pageCountCache;
  // The caller's own page count stands in for this chunk, so its page can be placed even if the
  // chunk was not recorded under this layout.
  counts[chunk] = pagesInChunk;
  return chapterPageInfoFor(counts, chunk, page);
}

// With chunks of 10, 8 and 12 pages, page index 2 of the second chunk is page 13 of 30. If the
// third chunk is uncounted the result is page 13 with total 0; if the first is, both are 0.
ReaderChapterPageInfo TextReaderPagination::chapterPageInfoFor(const std::map<std::int64_t, std::int64_t>& counts,
                                                               std::int64_t chunk, std::int64_t page) const {
  const auto chunks = loading.chunkCount();
  if (chunks == 0 || !loading.document()) return {0, 1, 1};
  const auto& chapters = loading.document()->chapters;
  std::int64_t navigation = 0;
  std::optional<std::size_t> found;
  // Runs through all chapters without stopping, so when several start in the same chunk the last
  // of them is reported.
  for (std::size_t i = 0; i < chapters.size(); ++i)
    if (chapters[i].chunkIndex <= chunk) found = i;
  if (found) navigation = static_cast<std::int64_t>(*found);
  std::int64_t start = chapters.empty() ? 0 : chapters[found.value_or(0)].chunkIndex;
  std::int64_t end = chapters.empty() || static_cast<std::size_t>(navigation) + 1 >= chapters.size()
                         ? chunks
                         : chapters[static_cast<std::size_t>(navigation) + 1].chunkIndex;
  end = std::min(std::max(end, start + 1), chunks);
  // A page number and a total only from pages laid out: an estimate would change while the chapter is read.
  std::int64_t before = 0;
  std::int64_t total = 0;
  bool beforeKnown = true;
  bool totalKnown = true;
  // A chunk ahead of the first chapter is treated as that chapter's first chunk.
  const auto clamped = std::clamp(chunk, start, std::max(end - 1, start));
  for (auto k = start; k < end; ++k) {
    const auto known = counts.find(k);
    if (known == counts.end()) {
      totalKnown = false;
      if (k < clamped) beforeKnown = false;
      continue;
    }
    // A chunk laid out to no pages still counts as one.
    const auto n = std::max<std::int64_t>(known->second, 1);
    if (k < clamped) before += n;
    total += n;
  }
  const auto current = beforeKnown ? before + std::max<std::int64_t>(page, 0) + 1 : 0;
  if (!totalKnown) return {navigation, current, 0};
  total = std::max<std::int64_t>(total, 1);
  return {navigation, std::min(current, total), total};
}

// Walks one page at a time for a whole spread, crossing chunks as needed: with two pages side by
// side, forward from page 8 of 10 passes page 9 and lands on page 0 of the next chunk. A neighbour
// not in the cache is laid out during the call. Nothing is applied until applyPageTarget.
std::optional<ReaderPageTarget> TextReaderPagination::adjacentPageTarget(bool forward) {
  if (!loading.document()) return std::nullopt;
  const std::int64_t steps = spreadCount >= 2 ? spreadCount : 1;
  ReaderPageTarget target{chunkIndex, pageIndex, pagesNow};
  for (std::int64_t step = 0; step < steps; ++step) {
    const auto count = static_cast<std::int64_t>(target.pages.size());
    if (forward && target.pageIndex < count - 1) {
      ++target.pageIndex;
    } else if (!forward && target.pageIndex > 0) {
      --target.pageIndex;
    } else {
      const auto next = target.chunkIndex + (forward ? 1 : -1);
      auto nextPages = pages(next);
      if (nextPages.empty()) {
        // No page at all that way means no turn, but a shorter move still counts: going back from
        // page 1 of the book with a spread of two lands on page 0.
        if (step == 0) return std::nullopt;
        return target;
      }
      target.chunkIndex = next;
      target.pageIndex = forward ? 0 : static_cast<std::int64_t>(nextPages.size()) - 1;
      target.pages = std::move(nextPages);
    }
  }
  return target;
}

void TextReaderPagination::applyPageTarget(const ReaderPageTarget& target) {
  const bool chunkChanged = target.chunkIndex != chunkIndex;
  // Must precede the offset sync below, which would otherwise hold the position at the old anchor
  // instead of the new page.
  clearLayoutAnchor();
  if (target.chunkIndex == chunkIndex) {
    // Within the same chunk the pages already shown are kept and the target's copy is ignored.
    setPageIndex(clampIndex(target.pageIndex, pagesNow.size()));
  } else {
    pagesNow = target.pages;
    setChunkIndex(target.chunkIndex);
    pageIndex = clampIndex(target.pageIndex, pagesNow.size());
    nextChunkPages = cachedPages(chunkIndex + 1).value_or(std::vector<ReaderPageSlice>{});
    pendingPageIndex.reset();
    ready = true;
  }
  if (spreadCount >= 2 && static_cast<std::int64_t>(pagesNow.size()) - pageIndex < spreadCount)
    nextChunkPages = pages(chunkIndex + 1);
  syncCharacterOffsetWithPage();
  ++pageTurnToken;
  changed.emit();
  if (chunkChanged) prefetchNeighbourChunks();
}

void TextReaderPagination::revealPageTarget(const ReaderPageTarget& target, std::int64_t offset) {
  applyPageTarget(target);
  // Written after the target is applied, because applying it sets the offset to the page's start.
  characterOffset = offset;
  pendingPageIndex.reset();
}

void TextReaderPagination::goToChunk(std::int64_t index) {
  if (!loading.document()) return;
  clearLayoutAnchor();
  const auto target = clampIndex(index, loading.document()->chunks.size());
  pendingPageIndex.reset();
  characterOffset = 0;
  // Forces the refresh to lay out again even though the layout ID has not changed.
  ready = false;
  // Another chunk waits for the scheduled refresh; the same chunk is laid out at once if a
  // viewport is known.
  if (target != chunkIndex) {
    setChunkIndex(target);
    refreshPaginationSoon();
  } else if (pagedViewport.width > 0 && pagedViewport.height > 0) {
    repaginateCurrentChunk();
  }
  changed.emit();
}

// The page, when given, wins over the offset once the chunk is laid out. The chunk is not clamped:
// one outside the book ends in repaginateCurrentChunk with no pages.
void TextReaderPagination::showPosition(std::int64_t chunk, std::int64_t offset, std::optional<std::int64_t> page) {
  clearLayoutAnchor();
  pendingPageIndex = page;
  characterOffset = offset;
  ready = false;
  if (chunk != chunkIndex) {
    setChunkIndex(chunk);
    refreshPaginationSoon();
  } else if (pagedViewport.width > 0 && pagedViewport.height > 0) {
    repaginateCurrentChunk();
  } else {
    refreshPaginationSoon();
  }
  changed.emit();
}

std::int64_t TextReaderPagination::spreadStartOffset() const {
  if (layoutAnchor.offset && anchorIsSpreadStart) return *layoutAnchor.offset;
  // The chunk is checked too, because chunkIndex can move ahead of pagesNow while a repagination
  // is pending.
  if (ready && pageIndex >= 0 && pageIndex < static_cast<std::int64_t>(pagesNow.size()) &&
      pagesNow[static_cast<std::size_t>(pageIndex)].chunkIndex == chunkIndex)
    return pagesNow[static_cast<std::size_t>(pageIndex)].range.location;
  return characterOffset;
}

// Takes pages from the current chunk first and then from the next: index 9 of 10 with two side by
// side shows page 9 and the next chunk's page 0. At the end of the book the spread is shorter.
std::vector<ReaderPageSlice> TextReaderPagination::currentSpreadPages() const {
  std::vector<ReaderPageSlice> spread;
  if (pageIndex < 0 || pageIndex >= static_cast<std::int64_t>(pagesNow.size()) || spreadCount <= 0) return spread;
  for (auto i = pageIndex;
       i < static_cast<std::int64_t>(pagesNow.size()) && static_cast<std::int64_t>(spread.size()) < spreadCount; ++i)
    spread.push_back(pagesNow[static_cast<std::size_t>(i)]);
  for (std::size_t i = 0; i < nextChunkPages.size() && static_cast<std::int64_t>(spread.size()) < spreadCount; ++i)
    spread.push_back(nextChunkPages[i]);
  return spread;
}

// --- Layout anchor --------------------------------------------------------------

void TextReaderPagination::captureLayoutAnchorIfNeeded() {
  // A pending page wins over the anchor; with nothing laid out there is nothing to keep.
  if (!loading.document() || pendingPageIndex || !ready || pagesNow.empty()) return;
  layoutAnchor.captureIfNeeded(pageIndex, pageRanges(pagesNow), spreadCount, characterOffset);
}

void TextReaderPagination::anchorSpreadStart() {
  if (!loading.document() || pendingPageIndex || !ready || pageIndex < 0 ||
      pageIndex >= static_cast<std::int64_t>(pagesNow.size()))
    return;
  // Replaces any anchor already held, unlike the capturing methods, which go through
  // captureIfNeeded.
  layoutAnchor.offset = pagesNow[static_cast<std::size_t>(pageIndex)].range.location;
  anchorIsSpreadStart = true;
}

void TextReaderPagination::rememberSpreadBeforeFootChange() {
  // Cleared first, so if the pages are not ready no older spread can come back in its place.
  spreadBeforeFootChange.reset();
  if (!ready || pageIndex < 0 || pageIndex >= static_cast<std::int64_t>(pagesNow.size())) return;
  spreadBeforeFootChange = RememberedSpread{paginationLayoutIDNow, chunkIndex, pageIndex};
}

void TextReaderPagination::keepPlaceThroughFootChange(std::int64_t chunk, std::int64_t offset) {
  anchorSpreadStart();
  // The place is kept only alongside an anchor; clearLayoutAnchor drops both together, so a page
  // turn forgets it.
  if (layoutAnchor.offset) placeToKeep.emplace(chunk, offset);
}

// Called only while placeToKeep is set. The remembered spread counts only if its layout ID and
// chunk match again, since its page number means nothing under another layout.
std::int64_t TextReaderPagination::spreadKeepingPlace(const std::vector<ReaderPageSlice>& pages, std::int64_t index,
                                                      std::int64_t spreads, const std::string& layout) const {
  const auto [chunk, offset] = *placeToKeep;
  const auto count = static_cast<std::int64_t>(pages.size());
  const auto shows = [&](std::int64_t first) {
    for (auto i = first; i < std::min(first + std::max<std::int64_t>(spreads, 1), count); ++i)
      if (rangeOnPage(pages[static_cast<std::size_t>(i)], chunk, {offset, 1})) return true;
    return false;
  };
  // Back to the spread the reader left, with the same pages side by side.
  if (const auto& before = spreadBeforeFootChange; before && before->layoutID == layout &&
                                                   before->chunk == chunkIndex && before->page < count &&
                                                   shows(before->page))
    return before->page;
  // With a spread of pages 4 and 5 and the place on page 6, the spread starts at 6 instead. A
  // place in another chunk cannot be looked up in these pages, so the index stands.
  if (chunk == chunkIndex && !shows(index)) return ReaderPagination::pageIndex(offset, pageRanges(pages));
  return index;
}

// Does not require ready pages, unlike captureLayoutAnchorIfNeeded, and hands over the character
// offset along with whatever page ranges there are.
void TextReaderPagination::anchorTextInView() {
  if (loading.document() && !pendingPageIndex)
    layoutAnchor.captureIfNeeded(pageIndex, pageRanges(pagesNow), spreadCount, characterOffset);
}

} // namespace reader
