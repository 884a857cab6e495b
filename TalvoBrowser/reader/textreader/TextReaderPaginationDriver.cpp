// The current chunk cut into pages for the screen's geometry, through the
// screen's cache; the position kept across layout changes; page turns across
// chunks.
#include "reader/textreader/TextReaderModel.h"

#include <algorithm>
#include <cmath>

#include "foundation/AsciiText.h"
#include "reader/find/TalvoReaderFindBar.h"
#include "reader/formats/ReaderDocument.h"
#include "reader/layout/ReaderPageLook.h"
#include "reader/layout/ReaderPagination.h"

namespace reader {

namespace {

// The ranges keep the order of the pages, so an index found among them is also an index into
// pages.
std::vector<Utf16Range> rangesOf(const std::vector<ReaderPageSlice>& pages) {
  std::vector<Utf16Range> ranges;
  ranges.reserve(pages.size());
  for (const auto& page : pages) ranges.push_back(page.range);
  return ranges;
}

// Callers multiply by 100 first where hundredths matter: a line height of 1.45 goes into the key
// as "145".
std::string rounded(double value) { return std::to_string(std::llround(value)); }

// An empty list has the upper bound 0, not -1, so the bounds handed to std::clamp stay ordered and
// the result is 0. With five pages, index 7 becomes 4.
std::int64_t clampIndex(std::int64_t index, std::size_t count) {
  return std::clamp<std::int64_t>(index, 0, std::max<std::int64_t>(static_cast<std::int64_t>(count) - 1, 0));
}

std::string_view trimmed(std::string_view text) {
  return foundation::trimmingCharacters(text, foundation::asciiWhiteSpace);
}

} // namespace

// Answers 2 only when half of the width, after margins and gutter, holds a line of
// twoPageLineCharacters and is at least minimumTwoPageWidth; otherwise 1.
std::int64_t TextReaderModel::preferredSpreadCount(double availableWidth) const {
  const double margin = std::max(stored.pageMargin, 0.0);
  const double gutter = std::max(2 * margin, minimumSpreadGap);
  // Two outer margins and the gutter come off before halving: 1000 wide with a margin of 20 and a
  // gutter of 40 leaves 460 for each page. The floor of 1 keeps a very narrow window from giving a
  // negative width.
  const double pageWidth = std::max((availableWidth - 2 * margin - gutter) / 2, 1.0);
  const double fontSize = stored.effectiveFontSize(scale);
  // Each character counts as one font size wide, with spacing only between characters, hence one
  // gap fewer than characters. Negative spacing counts as none.
  const double lineWidth = twoPageLineCharacters * std::max(fontSize, 1.0) +
                           (twoPageLineCharacters - 1) * std::max(stored.letterSpacing, 0.0);
  return pageWidth >= std::max(lineWidth, minimumTwoPageWidth) ? 2 : 1;
}

ReaderSpreadGeometry TextReaderModel::spreadGeometry(ReaderSize container) const {
  const double margin = std::max(stored.pageMargin, 0.0);
  // The find bar lies over the page's foot: the last line stays above it.
  const double bottom = bottomPageInsetMinimum + (findVisible ? TalvoReaderFindBar::barHeight : 0);
  const ReaderSpreadGeometry::Insets insets{margin, margin, topPageInset, bottom};
  // Has to equal the gutter in preferredSpreadCount, which decided with that value whether two
  // pages fit.
  const double gap = std::max(2 * margin, minimumSpreadGap);
  // Room for six characters and the five gaps between them: size 20 with spacing 2 needs 130,
  // unless minimumPageWidth is larger.
  const double minimumWidth =
      std::max(6 * stored.effectiveFontSize(scale) + 5 * stored.letterSpacing, minimumPageWidth);
  return ReaderSpreadGeometry::make(container, preferredSpreadCount(container.width), insets, gap, minimumWidth, {}, {});
}

// An unchanged geometry returns early, so repeated layout passes at one size start no pagination.
// After a real change the old pages stay in place until the deferred refresh runs.
void TextReaderModel::setScreenGeometry(const ReaderSpreadGeometry& next) {
  if (next == geometry) return;
  geometry = next;
  refreshPaginationSoon();
}

ReaderTextStyle TextReaderModel::textStyle() const {
  ReaderTextStyle style;
  style.font = fontManager.font(stored.storedFontFamily(), stored.effectiveFontSize(scale));
  style.foreground = stored.pageTextColor();
  style.letterSpacing = stored.letterSpacing;
  // Measuring the font's own line height is done once per font and repeated only when the font
  // differs. The copy is taken before lineSpacing is set, so the measured height holds no extra
  // spacing.
  if (!fontLineHeightMemo || fontLineHeightMemo->first != style.font) {
    ReaderTextStyle plain = style;
    fontLineHeightMemo.emplace(style.font, ReaderPageLook("", plain, true, false).fontLineHeight());
  }
  // Only the space beyond the font's own height is added: 20 pixels at a line height of 1.5 ask
  // for 30, and a font that is 26 high gets 4. A smaller setting gives 0, so lines do not overlap.
  style.lineSpacing = std::max(style.font.pixelSize * stored.lineHeight - fontLineHeightMemo->second, 0.0);
  return style;
}

// The key under which pages are cached and page counts are kept. A setting that moves page breaks
// has to be part of it, or pages cut for another layout would be taken as current. Changes too
// small to survive the rounding keep the same key.
std::string TextReaderModel::paginationLayoutID(ReaderSize viewport, std::int64_t spreads) const {
  if (!shownDocument) return {};
  // The script counts only for books that can be converted; switching it leaves the pages of other
  // books valid.
  const bool traditional = shownDocument->supportsChineseConversion && stored.usesTraditionalChinese;
  const auto font = fontManager.font(stored.storedFontFamily(), stored.effectiveFontSize(scale));
  return shownDocument->id.uuidString() + ":" + rounded(viewport.width) + "x" + rounded(viewport.height) + ":" +
         rounded(stored.effectiveFontSize(scale) * 100) + ":" + rounded(stored.lineHeight * 100) + ":" +
         rounded(stored.letterSpacing * 100) + ":" + rounded(stored.pageMargin * 100) + ":" + std::to_string(spreads) +
         ":" + font.family + ":" + (traditional ? "traditional" : "simplified");
}

void TextReaderModel::refreshPaginationSoon() {
  // Yields once, so a burst of changes (a resize) settles before paginating.
  paginationTask = runtime::runAfter(std::chrono::milliseconds(0), lifetime.guard([this] { refreshPaginationIfNeeded(); }));
}

// Cuts pages again only if something they depend on differs. A false ready is enough by itself,
// which is how goToChunk forces a new run.
void TextReaderModel::refreshPaginationIfNeeded() {
  if (!shownDocument) return;
  const auto viewport = geometry.viewport;
  // Written as a negated comparison so that a width or height that is not a number is turned away
  // too.
  if (!(viewport.width > 0) || !(viewport.height > 0)) return;
  const auto layout = paginationLayoutID(viewport, geometry.spreadCount);
  if (!ready || paginationViewport != viewport || spreadCount != geometry.spreadCount || pagesNow.empty() ||
      pagesNow.front().chunkIndex != chunkIndex || paginationLayoutIDNow != layout)
    repaginateCurrentChunk();
}

// The order matters: the reading position is taken from the old pages, then the layout state is
// switched, then the new pages are cut and the position is looked up in them.
void TextReaderModel::repaginateCurrentChunk() {
  if (!shownDocument) return;
  if (chunkIndex < 0 || chunkIndex >= chunkCount()) {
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
  const bool restartPaging = layoutChanged && autoPageSession().prepareForLayoutChange(spreads);
  // Has to run while pagesNow and spreadCount still describe the old layout. A pending page index
  // already names the destination, so no anchor is taken then.
  if (layoutChanged && !pendingPageIndex)
    layoutAnchor.captureIfNeeded(pageIndex, rangesOf(pagesNow), spreadCount, characterOffset);

  ready = false;
  // pages() and cachedPages() build their key from paginationViewport and spreadCount, so both are
  // set before either is called.
  paginationViewport = viewport;
  spreadCount = spreads;
  paginationCache.activate(layout);
  paginationLayoutIDNow = layout;

  auto pages = this->pages(chunkIndex);
  std::int64_t index = 0;
  // The destination comes from the first source present: a page asked for explicitly, the anchor
  // held through layout changes, or the last known character offset.
  if (pendingPageIndex) {
    index = clampIndex(*pendingPageIndex, pages.size());
    pendingPageIndex.reset();
  } else if (layoutAnchor.offset) {
    index = ReaderPagination::pageIndex(*layoutAnchor.offset, rangesOf(pages));
    // With two pages side by side the spread starts one page earlier, which puts the anchored text
    // on the second page: anchored page 5 shows pages 4 and 5, and page 0 stays 0.
    if (spreads >= 2) index = std::max<std::int64_t>(index - spreads / 2, 0);
  } else {
    index = ReaderPagination::pageIndex(characterOffset, rangesOf(pages));
  }
  pagesNow = std::move(pages);
  nextChunkPages = cachedPages(chunkIndex + 1).value_or(std::vector<ReaderPageSlice>{});
  // A spread that runs past the chunk's end needs the next chunk's pages at once: at index 9 of 10
  // pages with two shown, only one is left. In other cases whatever is cached will do until the
  // prefetch fills it in.
  if (spreads >= 2 && static_cast<std::int64_t>(pagesNow.size()) - index < spreads) nextChunkPages = this->pages(chunkIndex + 1);
  ready = true;
  // Counts from different layouts must not mix, because their average stands in for chunks not yet
  // cut.
  if (pageCountLayoutID != layout) {
    pageCountLayoutID = layout;
    pageCountCache.clear();
  }
  pageCountCache[chunkIndex] = static_cast<std::int64_t>(pagesNow.size());
  setPageIndex(index);
  // Needed besides setPageIndex, which returns early when the number is unchanged even though the
  // pages under it are new.
  syncCharacterOffsetWithPage();
  changed.emit();
  if (layoutChanged) {
    // The match on show and the spoken paragraph stay in view on the new pages.
    if (findVisible) revealActiveFindMatch();
    if (isSpeechActive()) updateSpeechHighlight();
  }
  if (restartPaging) autoPageSession().restartAutoPaging(false);
  prefetchNeighbourChunks();
}

// Goes through the cache with the current layout key; the lambda cuts the pages. It works on the
// converted text, so page ranges are positions in the text as shown, not in the stored chunk. A
// chunk outside the book gives an empty list.
std::vector<ReaderPageSlice> TextReaderModel::pages(std::int64_t chunk) {
  if (chunk < 0 || chunk >= chunkCount()) return {};
  const auto layout = paginationLayoutID(paginationViewport, spreadCount);
  return paginationCache.pages(chunk, layout, [&] {
    const auto text = scriptConvertedText(chunk);
    auto style = textStyle();
    style.firstLineIsTitle = firstLineIsChapterTitle(chunk);
    return ReaderPagination::paginate(*text, chunk, style, shownDocument->inlineImages(chunk), paginationViewport);
  });
}

// Does not paginate, so it is cheap to ask. An absent value means the pages are not known yet,
// unlike an empty list.
std::optional<std::vector<ReaderPageSlice>> TextReaderModel::cachedPages(std::int64_t chunk) {
  if (chunk < 0 || chunk >= chunkCount()) return std::nullopt;
  return paginationCache.cachedPages(chunk, paginationLayoutID(paginationViewport, spreadCount));
}

// Compares the stored text with the stored title, both before script conversion and without
// surrounding white space. The chunk must be in range, which pages() checks before calling.
bool TextReaderModel::firstLineIsChapterTitle(std::int64_t chunk) const {
  const auto& chapters = shownDocument->chapters;
  const auto chapter = std::ranges::find_if(chapters, [&](const auto& c) { return c.chunkIndex == chunk; });
  if (chapter == chapters.end()) return false;
  const std::string_view text = shownDocument->chunks[static_cast<std::size_t>(chunk)];
  // These breaks are single bytes and can be searched as a set. The three in the loop take several
  // bytes in UTF-8, so each is searched as a whole string. A break that is not found gives npos,
  // so the minimum keeps the nearest one, or the whole text.
  std::size_t end = text.find_first_of("\n\v\f\r");
  for (const std::string_view separator : {"\u0085", "\u2028", "\u2029"})
    end = std::min(end, text.find(separator));
  return foundation::equalsIgnoringAsciiCase(trimmed(text.substr(0, end)), trimmed(chapter->title));
}

// Moves the index alone; pagesNow is left to the caller, which either replaces it or has the chunk
// paginated.
void TextReaderModel::setChunkIndex(std::int64_t index) {
  if (index == chunkIndex) return;
  chunkIndex = index;
  scheduleProgressSave();
}

void TextReaderModel::setPageIndex(std::int64_t index) {
  if (index == pageIndex) return;
  pageIndex = index;
  syncCharacterOffsetWithPage();
  scheduleProgressSave();
}

// While an anchor is held, its offset is kept instead of the page's start. Otherwise each resize
// would pull the position back to the start of whichever page holds it. An index outside the pages
// leaves the offset as it was.
void TextReaderModel::syncCharacterOffsetWithPage() {
  if (pageIndex < 0 || pageIndex >= static_cast<std::int64_t>(pagesNow.size())) return;
  characterOffset = layoutAnchor.offset ? *layoutAnchor.offset : pagesNow[static_cast<std::size_t>(pageIndex)].range.location;
  updateChapterPageInfo();
}

// The next chunk goes first, since reading on and filling a spread need it sooner than the
// previous one.
void TextReaderModel::prefetchNeighbourChunks() {
  paginationPrefetchTask.cancel();
  if (!shownDocument) return;
  prefetchStep(paginationLayoutID(paginationViewport, spreadCount), chunkIndex, {chunkIndex + 1, chunkIndex - 1});
}

void TextReaderModel::prefetchStep(std::string layoutID, std::int64_t around, std::vector<std::int64_t> candidates) {
  paginationPrefetchTask = runtime::runWhenIdle(lifetime.guard([this, layoutID, around, candidates]() mutable {
    while (!candidates.empty()) {
      const auto candidate = candidates.front();
      candidates.erase(candidates.begin());
      // A setting changed since the prefetch began: its pages would be stale.
      if (!shownDocument || candidate < 0 || candidate >= chunkCount() ||
          paginationLayoutID(paginationViewport, spreadCount) != layoutID)
        continue;
      // The call also fills the cache, which is what makes a later page turn into this chunk
      // quick.
      auto computed = pages(candidate);
      if (pageCountLayoutID == layoutID) pageCountCache[candidate] = static_cast<std::int64_t>(computed.size());
      // The pages are put beside the current chunk only if the reader is still on the chunk the
      // prefetch started from and nothing has filled that place.
      if (candidate == around + 1 && chunkIndex == around && nextChunkPages.empty()) {
        nextChunkPages = std::move(computed);
        changed.emit();
      } else {
        updateChapterPageInfo();
      }
      break;
    }
    // One chunk per main-loop turn, so input and drawing come between.
    if (!candidates.empty()) prefetchStep(std::move(layoutID), around, std::move(candidates));
  }));
}

// Works out the page number within the chapter. Chunks already cut give exact counts and the
// others are estimated, so the total can shift as more chunks are paginated.
void TextReaderModel::updateChapterPageInfo() {
  if (!shownDocument || !(paginationViewport.width > 0) || !(paginationViewport.height > 0)) {
    chapterInfo = {0, 1, 1};
    return;
  }
  const auto layout = paginationLayoutID(paginationViewport, spreadCount);
  if (pageCountLayoutID != layout) {
    pageCountLayoutID = layout;
    pageCountCache.clear();
  }
  // Storing the current count first also guarantees at least one entry, so the division below has
  // no zero divisor.
  pageCountCache[chunkIndex] = static_cast<std::int64_t>(pagesNow.size());
  std::int64_t sum = 0;
  for (const auto& [chunk, count] : pageCountCache) sum += count;
  const auto average = std::max<std::int64_t>(sum / static_cast<std::int64_t>(pageCountCache.size()), 1);
  const auto chunks = chunkCount();
  if (chunks == 0) {
    chapterInfo = {0, 1, 1};
    return;
  }
  const auto& chapters = shownDocument->chapters;
  std::int64_t navigation = 0;
  std::optional<std::size_t> found;
  // The last chapter that starts at or before the current chunk wins. Text before the first
  // chapter is counted with chapter 0.
  for (std::size_t i = 0; i < chapters.size(); ++i)
    if (chapters[i].chunkIndex <= chunkIndex) found = i;
  if (found) navigation = static_cast<std::int64_t>(*found);
  std::int64_t start = chapters.empty() ? 0 : chapters[found.value_or(0)].chunkIndex;
  std::int64_t end = chapters.empty() || static_cast<std::size_t>(navigation) + 1 >= chapters.size()
                         ? chunks
                         : chapters[static_cast<std::size_t>(navigation) + 1].chunkIndex;
  // Two chapters starting in the same chunk would give an empty span; it is widened to one chunk,
  // but not past the end of the book.
  end = std::min(std::max(end, start + 1), chunks);
  std::int64_t before = 0;
  std::int64_t total = 0;
  if (start >= end) {
    total = 1;
  } else {
    const auto chunk = std::clamp(chunkIndex, start, end - 1);
    // Say a chapter spans chunks 4 to 6, with 10 and 12 pages known for 4 and 5. The average of 11
    // stands in for chunk 6. On chunk 5 at page index 2, before is 10 and total 33, which shows as
    // page 13 of 33.
    for (auto k = start; k < end; ++k) {
      const auto known = pageCountCache.find(k);
      const auto n = known != pageCountCache.end() ? std::max<std::int64_t>(known->second, 1) : average;
      if (k < chunk) before += n;
      total += n;
    }
  }
  total = std::max<std::int64_t>(total, 1);
  chapterInfo = {navigation, std::min(before + std::max<std::int64_t>(pageIndex, 0) + 1, total), total};
}

// Finds where a turn would lead without changing the model; applyPageTarget carries it out. It
// advances page by page, so a spread can cross into the neighbouring chunk halfway.
std::optional<ReaderPageTarget> TextReaderModel::adjacentPageTarget(bool forward) {
  if (!shownDocument) return std::nullopt;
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
      // With no pages beyond, a first step has nowhere to go, while a later one keeps what it
      // reached: going back from page 1 of the first chunk with two pages shown stops at page 0.
      if (nextPages.empty()) {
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

// A deliberate turn drops the anchor, so the start of the new page becomes the reading position.
void TextReaderModel::applyPageTarget(const ReaderPageTarget& target) {
  const bool chunkChanged = target.chunkIndex != chunkIndex;
  layoutAnchor.clear();
  if (target.chunkIndex == chunkIndex) {
    setPageIndex(clampIndex(target.pageIndex, pagesNow.size()));
  } else {
    pagesNow = target.pages;
    setChunkIndex(target.chunkIndex);
    // Assigned directly because setPageIndex does nothing when the number happens to be equal, as
    // from page 0 to page 0 of another chunk. The save is already scheduled by setChunkIndex, and
    // the offset is synced below.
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

bool TextReaderModel::turnPage(bool forward) { return turnPage(forward, true); }

// The anchor and the pending page are cleared because both would outrank the offset 0 that leads
// to the chunk's first page. Without a known viewport, ready stays false and the chunk is cut once
// the geometry arrives.
void TextReaderModel::goToChunk(std::int64_t index) {
  if (!shownDocument) return;
  layoutAnchor.clear();
  const auto target = clampIndex(index, shownDocument->chunks.size());
  pendingPageIndex.reset();
  characterOffset = 0;
  ready = false;
  if (target != chunkIndex) {
    setChunkIndex(target);
    refreshPaginationSoon();
  } else if (paginationViewport.width > 0 && paginationViewport.height > 0) {
    repaginateCurrentChunk();
  }
  changed.emit();
}

// Takes pages from the current chunk, then from the start of the next one: index 9 of 10 with two
// shown gives page 9 and the next chunk's first page. The result is shorter when nextChunkPages
// cannot fill it.
std::vector<ReaderPageSlice> TextReaderModel::currentSpreadPages() const {
  std::vector<ReaderPageSlice> spread;
  if (pageIndex < 0 || pageIndex >= static_cast<std::int64_t>(pagesNow.size()) || spreadCount <= 0) return spread;
  for (auto i = pageIndex; i < static_cast<std::int64_t>(pagesNow.size()) && static_cast<std::int64_t>(spread.size()) < spreadCount; ++i)
    spread.push_back(pagesNow[static_cast<std::size_t>(i)]);
  for (std::size_t i = 0; i < nextChunkPages.size() && static_cast<std::int64_t>(spread.size()) < spreadCount; ++i)
    spread.push_back(nextChunkPages[i]);
  return spread;
}

} // namespace reader
