// What the reader asks of the screen through the chrome: bookmarks, chapter
// steps, resetting the reading settings, reading aloud with the spoken
// paragraph highlighted and followed, and the window overview.
#include <algorithm>

#include "foundation/Date.h"
#include "foundation/Utf16.h"
#include "readaloud/controller/ReaderSpeechController.h"
#include "reader/layout/ReaderPagination.h"
#include "reader/text/Unicode.h"
#include "reader/textreader/TextReaderModel.h"
#include "runtime/BackgroundThreads.h"

namespace reader {

namespace {

// Line feed, vertical tab, form feed, carriage return, U+0085, U+2028, U+2029.
bool isLineBreak(char32_t c) {
  return c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The text's lines, trimmed, without empty ones.
std::vector<std::string> trimmedLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Expects end at the first byte of a break, or at the end of the text, and start just past the
  // break before it. A line of nothing but whitespace is dropped here.
  auto take = [&](std::size_t end) {
    const auto line = text::trimWhitespace(text.substr(start, end - start));
    if (!line.empty()) lines.emplace_back(line);
  };
  for (std::size_t i = 0; i < text.size();) {
    // Kept because nextCodePoint moves i past the character it reads. In "a\r\nb" the break at 1
    // gives "a", the one at 2 gives an empty line that is dropped, and the call after the loop
    // gives "b".
    const std::size_t at = i;
    if (isLineBreak(text::nextCodePoint(text, i))) {
      take(at);
      start = i;
    }
  }
  take(text.size());
  return lines;
}

// Entry i is the range of page i, so an index found in the result can be used on the pages
// themselves.
std::vector<Utf16Range> rangesOf(const std::vector<ReaderPageSlice>& pages) {
  std::vector<Utf16Range> ranges;
  ranges.reserve(pages.size());
  for (const auto& page : pages) ranges.push_back(page.range);
  return ranges;
}

} // namespace

// --- Bookmarks -------------------------------------------------------------------

std::int64_t TextReaderModel::bookmarkPreviewOffset(const ReaderBookmark& bookmark, std::string_view chunkText) {
  // Places a bookmark that has neither an offset nor a page by looking for the first line of its
  // preview. Without a line or a match it falls back to the start of the chunk.
  const auto lines = trimmedLines(bookmark.preview);
  if (lines.empty()) return 0;
  const auto found = chunkText.find(lines.front());
  if (found == std::string_view::npos) return 0;
  // The search counts UTF-8 bytes while reader offsets count UTF-16 units: a match after two
  // Chinese characters of three bytes each is at byte 6 but at offset 2.
  return static_cast<std::int64_t>(foundation::byteToUtf16Offset(chunkText, found));
}

// Loads the list on first use. The result refers to the member itself, so later additions,
// deletions and reloads change what a caller holds.
const std::vector<ReaderBookmark>& TextReaderModel::bookmarks() {
  if (!bookmarksLoaded) {
    bookmarksLoaded = true;
    bookmarkList = ReaderBookmark::load(bookmarkKey(), store);
  }
  return bookmarkList;
}

void TextReaderModel::setCatalogTab(ReaderCatalogTab tab) {
  if (tab == shownCatalogTab) return;
  shownCatalogTab = tab;
  bookmarksChanged.emit();
}

void TextReaderModel::addBookmark() {
  if (!shownDocument || chunkIndex < 0 || chunkIndex >= chunkCount()) return;
  // The page index can lie outside the pages at hand, for instance while there are none; the
  // chunk's own text and offset then stand in for the page.
  const bool onPage = pageIndex >= 0 && pageIndex < static_cast<std::int64_t>(pagesNow.size());
  // Kept in a local because source only views the string and would dangle without an owner. With a
  // page in view no chunk has to be converted.
  const auto chunkText = onPage ? nullptr : scriptConvertedText(chunkIndex);
  const std::string_view source =
      onPage ? std::string_view(pagesNow[static_cast<std::size_t>(pageIndex)].text) : std::string_view(*chunkText);
  auto lines = trimmedLines(source);

  std::string title = shownDocument->title;
  // Searches from the last chapter back for the first one that starts at or before this chunk,
  // which relies on chapters being in chunk order. With chapters at chunks 0, 4 and 9, chunk 6
  // skips 9 and takes 4. Before the first chapter the book's title stays.
  for (auto chapter = shownDocument->chapters.rbegin(); chapter != shownDocument->chapters.rend(); ++chapter) {
    if (chapter->chunkIndex > chunkIndex) continue;
    title = chapter->title;
    break;
  }
  // A page that opens with the chapter heading would otherwise repeat the title in its preview.
  // Only an exact match is dropped.
  if (!lines.empty() && lines.front() == title) lines.erase(lines.begin());

  std::string preview;
  for (std::size_t i = 0; i < lines.size() && i < 3; ++i) {
    if (i > 0) preview += '\n';
    preview += lines[i];
  }
  // Cuts at a grapheme boundary, so that neither a UTF-8 sequence nor a combined character is
  // split.
  preview.resize(text::advanceGraphemes(preview, 0, ReaderBookmark::previewCharacterLimit));

  ReaderBookmark bookmark;
  bookmark.id = foundation::UUID::random();
  bookmark.chunkIndex = chunkIndex;
  // The start of the page is stored rather than the current offset, so the bookmark matches the
  // preview taken from that page.
  bookmark.characterOffset = onPage ? pagesNow[static_cast<std::size_t>(pageIndex)].range.location : characterOffset;
  bookmark.pageIndex = pageIndex;
  bookmark.title = std::move(title);
  bookmark.preview = std::move(preview);
  bookmark.createdAt = foundation::Date::now();

  // The stored list must be in memory before the insert; otherwise the save below would replace it
  // with this one bookmark.
  bookmarks();
  bookmarkList.insert(bookmarkList.begin(), std::move(bookmark));
  ReaderBookmark::save(bookmarkList, bookmarkKey(), store);
  // Set directly instead of through setCatalogTab, so that one signal covers both the new bookmark
  // and the tab.
  shownCatalogTab = ReaderCatalogTab::bookmarks;
  bookmarksChanged.emit();
  setPanel(TalvoReaderPanel::catalog);
}

// Finds the place from the most exact thing the bookmark has: its offset, then its page index,
// then its preview text.
void TextReaderModel::openBookmark(const ReaderBookmark& bookmark) {
  if (!shownDocument || shownDocument->chunks.empty()) return;
  layoutAnchor.clear();
  // The chunk index comes from storage and may not fit the book, so it is brought into range. The
  // check for empty chunks above keeps the bounds in order, as std::clamp requires.
  const auto target = std::clamp<std::int64_t>(bookmark.chunkIndex, 0, chunkCount() - 1);
  const auto text = scriptConvertedText(target);
  std::int64_t offset = 0;
  if (bookmark.characterOffset) {
    // A page index left pending from an earlier jump must not compete with the offset.
    pendingPageIndex.reset();
    offset = std::clamp<std::int64_t>(*bookmark.characterOffset, 0,
                                      static_cast<std::int64_t>(foundation::utf16Length(*text)));
  } else if (bookmark.pageIndex) {
    // The page can only be chosen once the chunk has been laid out, so the index is kept until
    // then and the offset stays 0.
    pendingPageIndex = std::max<std::int64_t>(*bookmark.pageIndex, 0);
  } else {
    pendingPageIndex.reset();
    offset = bookmarkPreviewOffset(bookmark, *text);
  }
  characterOffset = offset;
  // The pages at hand no longer answer to the new offset. While this is false, the read-aloud
  // highlight does not turn pages either.
  ready = false;
  // Another chunk always goes through the deferred refresh. In the same chunk the pages are remade
  // at once if the viewport has a size, and later if it has none yet.
  if (target != chunkIndex) {
    setChunkIndex(target);
    refreshPaginationSoon();
  } else if (paginationViewport.width > 0 && paginationViewport.height > 0) {
    repaginateCurrentChunk();
  } else {
    refreshPaginationSoon();
  }
  changed.emit();
}

void TextReaderModel::deleteBookmark(const foundation::UUID& id) {
  // Loaded first for the same reason as in addBookmark: the save writes the whole list.
  bookmarks();
  std::erase_if(bookmarkList, [&](const ReaderBookmark& bookmark) { return bookmark.id == id; });
  ReaderBookmark::save(bookmarkList, bookmarkKey(), store);
  bookmarksChanged.emit();
}

// Takes in changes made to the store elsewhere. The signal is held back when a list already loaded
// is equal to the stored one, while a first load does emit.
void TextReaderModel::reloadBookmarks() {
  auto stored = ReaderBookmark::load(bookmarkKey(), store);
  if (bookmarksLoaded && stored == bookmarkList) return;
  bookmarksLoaded = true;
  bookmarkList = std::move(stored);
  bookmarksChanged.emit();
}

// --- Chapters ---------------------------------------------------------------------

std::int64_t TextReaderModel::currentChapterIndex() const {
  if (!shownDocument) return 0;
  const auto& chapters = shownDocument->chapters;
  // Uses the same backward search as addBookmark. Text before the first chapter counts as chapter
  // 0, and so does a book without chapters, so callers must still check the index against the
  // list.
  for (auto i = static_cast<std::int64_t>(chapters.size()) - 1; i >= 0; --i)
    if (chapters[static_cast<std::size_t>(i)].chunkIndex <= chunkIndex) return i;
  return 0;
}

bool TextReaderModel::canMoveToPreviousChapter() const {
  return shownDocument && currentChapterIndex() - 1 >= 0 &&
         currentChapterIndex() - 1 < static_cast<std::int64_t>(shownDocument->chapters.size());
}

bool TextReaderModel::canMoveToNextChapter() const {
  return shownDocument && currentChapterIndex() + 1 < static_cast<std::int64_t>(shownDocument->chapters.size());
}

// Counts from the chapter being read, not from the page: in the middle of chapter 5, a step of -1
// goes to the start of chapter 4. Steps past either end do nothing.
void TextReaderModel::stepChapter(std::int64_t step) {
  if (!shownDocument) return;
  const auto target = currentChapterIndex() + step;
  if (target < 0 || target >= static_cast<std::int64_t>(shownDocument->chapters.size())) return;
  goToChunk(shownDocument->chapters[static_cast<std::size_t>(target)].chunkIndex);
}

// --- Settings ---------------------------------------------------------------------

void TextReaderModel::resetReadingSettings() {
  // The text in view stays in view under the new layout.
  if (shownDocument && !pendingPageIndex)
    layoutAnchor.captureIfNeeded(pageIndex, rangesOf(pagesNow), spreadCount, characterOffset);
  // The writes come after the capture above, which needs the page and ranges of the old layout.
  applyAppearanceDefaults(store);
  store.setBool(TextReaderSettingKeys::nightMode, false);
  store.setInteger(TextReaderSettingKeys::pageTurnMode, TextReaderSettings::defaultPageTurnMode);
  store.setInteger(TextReaderSettingKeys::autoPageMode, TextReaderSettings::defaultAutoPageMode);
}

// --- Read-aloud --------------------------------------------------------------------

void TextReaderModel::ensureSpeechController() {
  // The controller is made on first need and kept, so the signals below are connected once.
  if (speechController) return;
  speechController =
      makeSpeechController ? makeSpeechController() : std::make_unique<readaloud::ReaderSpeechController>();
  speechChanged = speechController->changed.connect([this] { handleSpeechChange(); });
  // The controller also signals while the voice moves through the text; commands and overlays are
  // refreshed only when reading starts or stops.
  speechActivityChanged = speechController->changed.connect([this] {
    if (isSpeechActive() == speechActivityShown) return;
    speechActivityShown = !speechActivityShown;
    publishDesktopCommands();
    overlaysChanged.emit();
  });
  speechFailed = speechController->failed.connect([this](const std::string& key) {
    // The key stays until it is dismissed or the next reading begins.
    speechFailureKey = key;
    overlaysChanged.emit();
  });
  // The chips and the read-aloud panel bind the new controller.
  overlaysChanged.emit();
}

void TextReaderModel::dismissSpeechFailure() {
  if (!speechFailureKey) return;
  speechFailureKey.reset();
  overlaysChanged.emit();
}

void TextReaderModel::startReadAloud() {
  if (!shownDocument || chunkIndex < 0 || chunkIndex >= chunkCount()) return;
  layoutAnchor.clear();
  // Automatic paging and the voice would both turn pages.
  setAutoPaging(false);
  // Checks the chunk as well, since the pages may still belong to the one shown before; their
  // offsets would mean nothing in this chunk.
  const bool onPage = pageIndex >= 0 && pageIndex < static_cast<std::int64_t>(pagesNow.size()) &&
                      pagesNow[static_cast<std::size_t>(pageIndex)].chunkIndex == chunkIndex;
  const auto offset = onPage ? pagesNow[static_cast<std::size_t>(pageIndex)].range.location : characterOffset;
  // Makes any conversion still running for an earlier start out of date; its finish compares this
  // number.
  const auto generation = ++speechStartGeneration;
  const auto count = static_cast<std::size_t>(chunkCount());

  // Spoken as shown: in the chosen script, the chunks converted already taken as they are.
  std::vector<std::shared_ptr<const std::string>> texts(count);
  std::vector<std::size_t> missing;
  const auto script = scriptVariant();
  // Only the cache is asked here, so no chunk is converted on the calling thread. A book without
  // conversion uses its chunks directly.
  for (std::size_t i = 0; i < count; ++i) {
    texts[i] = shownDocument->supportsChineseConversion
                   ? scriptCache.cached(shownDocument->id, static_cast<std::int64_t>(i), script)
                   : shownDocument->chunks.shared(i);
    if (!texts[i]) missing.push_back(i);
  }
  const auto plain = [](const std::vector<std::shared_ptr<const std::string>>& shared) {
    std::vector<std::string> out;
    out.reserve(shared.size());
    for (const auto& text : shared) out.push_back(*text);
    return out;
  };
  if (missing.empty()) return beginReadAloud(plain(texts), chunkIndex, offset);

  // A whole book converts on a worker; the reading starts when it is done,
  // unless another start or the screen's end came first. The panel shows the
  // controller meanwhile, so the first press visibly answers.
  ensureSpeechController();
  dismissSpeechFailure();
  // The originals are both the worker's input and the fallback, so a chunk that cannot be
  // converted is spoken as written.
  for (const auto i : missing) texts[i] = shownDocument->chunks.shared(i);
  // The chunk and offset are those of the moment of the press, even if the reader turns pages
  // during the conversion.
  auto finish = lifetime.guard(
      [this, generation, chunk = chunkIndex, offset, plain](std::vector<std::shared_ptr<const std::string>> converted) {
        if (generation != speechStartGeneration || !shownDocument || !appeared) return;
        beginReadAloud(plain(converted), chunk, offset);
      });
  runtime::startBackgroundThread("speech-convert", [texts = std::move(texts), missing = std::move(missing), script,
                                                    finish = std::move(finish)](std::stop_token quit) mutable {
    auto converter = ReaderScriptTransforms::shared().makeConverter(script);
    for (const auto i : missing) {
      // Leaving here posts nothing, so the reading does not start.
      if (quit.stop_requested()) return;
      if (auto done = converter(*texts[i])) texts[i] = std::make_shared<const std::string>(std::move(*done));
    }
    // The worker never touches the model; the texts are handed back on the main loop, where finish
    // makes its checks.
    runtime::postToMainLoop(
        [texts = std::move(texts), finish = std::move(finish)]() mutable { finish(std::move(texts)); });
  });
}

void TextReaderModel::beginReadAloud(std::vector<std::string> texts, std::int64_t chunk, std::int64_t offset) {
  ensureSpeechController();
  dismissSpeechFailure();
  // Spoken and listed in the script shown.
  speechController->start(std::move(texts), shownChapters(), static_cast<int>(chunk), static_cast<int>(offset),
                          shownBookTitle(), static_cast<int>(inputs.coverIndex));
}

void TextReaderModel::handleSpeechChange() {
  const bool active = speechController->isActive();
  // The seen values go back to -1, so the next reading counts as new even if it starts at the same
  // place.
  if (!active) {
    speechWasActive = false;
    speechChunkSeen = -1;
    speechOffsetSeen = -1;
    if (speechParagraph) {
      speechParagraph.reset();
      highlightsChanged.emit();
    }
    return;
  }
  const int chunk = speechController->currentChunkIndex();
  const int offset = speechController->characterOffset();
  const bool started = !speechWasActive;
  speechWasActive = true;
  // A new reading normally comes through here too, since the seen chunk is -1. It does not move
  // the pages, because it starts from the place in view.
  if (chunk != speechChunkSeen) {
    speechChunkSeen = chunk;
    speechOffsetSeen = offset;
    // The reading moved on to another chunk: the pages follow.
    if (!started && chunk != chunkIndex) goToChunk(chunk);
    updateSpeechHighlight();
    return;
  }
  // Signals that move nothing, such as a pause, need no new highlight.
  if (offset == speechOffsetSeen && !started) return;
  speechOffsetSeen = offset;
  updateSpeechHighlight();
}

void TextReaderModel::updateSpeechHighlight() {
  const auto clear = [this] {
    if (!speechParagraph) return;
    speechParagraph.reset();
    highlightsChanged.emit();
  };
  if (!isSpeechActive() || !shownDocument) return clear();
  const int chunk = speechController->currentChunkIndex();
  const int offset = speechController->characterOffset();
  if (chunk < 0 || chunk >= chunkCount()) return clear();
  // The paragraph is looked up in the converted text, the same script that is spoken, so the
  // controller's offset fits it.
  const auto range = readaloud::ReaderSpeechParagraph::rangeContaining(offset, *scriptConvertedText(chunk));
  if (!range) return clear();
  const readaloud::ReaderSpeechParagraphHighlight highlight{chunk, *range};
  // The offset moves many times within one paragraph, and the highlight is redrawn only when the
  // paragraph changes. The page check below still runs each time, as a paragraph can span pages.
  if (speechParagraph != highlight) {
    speechParagraph = highlight;
    highlightsChanged.emit();
  }
  // The page follows the voice unless the spoken text is already in view.
  if (!ready || chunk != chunkIndex || pagesNow.empty() || pagesNow.front().chunkIndex != chunk) return;
  const auto page = ReaderPagination::pageIndex(offset, rangesOf(pagesNow));
  // The end is exclusive and covers the whole spread: at page 4 with two pages shown it is 6, so a
  // voice on page 5 turns nothing and one on page 6 does. It is capped at the number of pages.
  const auto visibleEnd = std::min<std::int64_t>(pageIndex + std::max<std::int64_t>(spreadCount, 1),
                                                 static_cast<std::int64_t>(pagesNow.size()));
  if (page >= pageIndex && page < visibleEnd) return;
  applyPageTarget(ReaderPageTarget{chunkIndex, page, pagesNow});
}

// --- Window overview -----------------------------------------------------------------

void TextReaderModel::showWindowOverview() {
  // Does nothing on a screen that was given no overview to show.
  if (windowOverviewShown || !inputs.windowOverview) return;
  windowOverviewShown = true;
  overlaysChanged.emit();
}

void TextReaderModel::closeWindowOverview() {
  if (!windowOverviewShown) return;
  windowOverviewShown = false;
  overlaysChanged.emit();
}

} // namespace reader
