/*
 * Reads the book aloud from the page in view and keeps the pages with the voice. A start collects
 * the chunk texts, on a worker if some still need script conversion, and hands them to a speech
 * controller created on first use. The controller's change events then drive the highlighted
 * paragraph and the page turns. Chunk and offset last seen are remembered so that events without
 * movement cost nothing, and a start counter discards conversions that a newer start has
 * overtaken.
 */
#include "reader/textreader/TextReaderReadAloud.h"

#include <algorithm>

#include "readaloud/controller/ReaderSpeechController.h"
#include "reader/layout/ReaderPagination.h"
#include "reader/textreader/TextReaderPageRanges.h"
#include "runtime/BackgroundThreads.h"
#include "runtime/MainLoop.h"

namespace reader {

TextReaderReadAloud::TextReaderReadAloud(Parts parts)
    : inputs(parts.inputs), loading(parts.loading), pagination(parts.pagination), settings(parts.settings),
      overlays(parts.overlays), screenShown(std::move(parts.screenShown)) {}

TextReaderReadAloud::~TextReaderReadAloud() { lifetime.end(); }

bool TextReaderReadAloud::isSpeechActive() const { return speechController && speechController->isActive(); }

void TextReaderReadAloud::stopReading() {
  if (speechController) speechController->stop();
}

// Safe to call before each use, since an existing controller is kept along with its connections.
void TextReaderReadAloud::ensureSpeechController() {
  if (speechController) return;
  speechController =
      makeSpeechController ? makeSpeechController() : std::make_unique<readaloud::ReaderSpeechController>();
  speechChanged = speechController->events().changed.connect([this] { handleSpeechChange(); });
  // The same event also fires for mere movement of the voice. The last announced state is compared
  // here, so activityChanged goes out only when reading starts or stops.
  speechActivityChanged = speechController->events().changed.connect([this] {
    if (isSpeechActive() == speechActivityShown) return;
    speechActivityShown = !speechActivityShown;
    activityChanged.emit();
  });
  speechFailed = speechController->events().failed.connect([this](const std::string& key) {
    speechFailureKey = key;
    overlaysChanged.emit();
  });
  // The chips and the read-aloud panel bind the new controller.
  overlaysChanged.emit();
}

void TextReaderReadAloud::dismissSpeechFailure() {
  if (!speechFailureKey) return;
  speechFailureKey.reset();
  overlaysChanged.emit();
}

// Starts at the top of the page in view. The texts go to the controller at once if no conversion
// is outstanding, otherwise after the worker finishes.
void TextReaderReadAloud::startReadAloud() {
  const auto& shownDocument = loading.document();
  const auto shownChunk = pagination.currentChunkIndex();
  if (!shownDocument || shownChunk < 0 || shownChunk >= loading.chunkCount()) return;
  pagination.clearLayoutAnchor();
  // Automatic paging that ends leaves its position behind.
  overlays.setAutoPaging(false);
  // Read only after automatic paging has ended, because ending it can move the position. The
  // earlier shownChunk serves just for the range check.
  const auto chunkIndex = pagination.currentChunkIndex();
  const auto pageIndex = pagination.currentPageIndex();
  const auto& pagesNow = pagination.currentPages();
  // While a chunk is being paginated, pagesNow can still belong to another one; its page start
  // would be a wrong offset, so the stored offset is used instead.
  const bool onPage = pageIndex >= 0 && pageIndex < static_cast<std::int64_t>(pagesNow.size()) &&
                      pagesNow[static_cast<std::size_t>(pageIndex)].chunkIndex == chunkIndex;
  const auto offset =
      onPage ? pagesNow[static_cast<std::size_t>(pageIndex)].range.location : pagination.currentCharacterOffset();
  // Each start takes a new number, and a conversion that finishes under an older number is
  // dropped.
  const auto generation = ++speechStartGeneration;
  const auto count = static_cast<std::size_t>(loading.chunkCount());

  // A book without a script to convert is read from its chunks as they lie: a long book's are not copied.
  if (!shownDocument->supportsChineseConversion) return beginReadAloud(shownDocument->chunks, chunkIndex, offset);
  // Spoken as shown: in the chosen script, the chunks converted already taken as they are.
  std::vector<std::shared_ptr<const std::string>> texts(count);
  std::vector<std::size_t> missing;
  const auto script = settings.scriptVariant();
  for (std::size_t i = 0; i < count; ++i) {
    texts[i] = loading.scriptCache().cached(shownDocument->id, static_cast<std::int64_t>(i), script);
    if (!texts[i]) missing.push_back(i);
  }
  // The reading shares the texts: a long book is not copied for it.
  const auto plain = [](const std::vector<std::shared_ptr<const std::string>>& shared) {
    ReaderChunkList out;
    out.reserve(shared.size());
    for (const auto& text : shared) out.pushShared(text);
    return out;
  };
  if (missing.empty()) return beginReadAloud(plain(texts), chunkIndex, offset);

  // A whole book converts on a worker; the reading starts when it is done,
  // unless another start or the screen's end came first. The panel shows the
  // controller meanwhile, so the first press visibly answers.
  ensureSpeechController();
  dismissSpeechFailure();
  // The gaps are filled with the unconverted text, which is both the worker's input and the
  // fallback, so no entry is null when the texts come back.
  for (const auto i : missing) texts[i] = shownDocument->chunks.shared(i);
  auto finish = lifetime.guard(
      [this, generation, chunk = chunkIndex, offset, plain](std::vector<std::shared_ptr<const std::string>> converted) {
        // Runs on the main loop some time after the press, so the state it relies on is checked
        // again. Chunk and offset are those of the moment of the press, even if pages were turned
        // meanwhile.
        if (generation != speechStartGeneration || !loading.document() || !screenShown()) return;
        beginReadAloud(plain(converted), chunk, offset);
      });
  // The worker owns everything it uses and touches no member. The finish callback does, so it is
  // posted back to the main loop and not called here.
  runtime::startBackgroundThread("speech-convert", [texts = std::move(texts), missing = std::move(missing), script,
                                                    finish = std::move(finish)](std::stop_token quit) mutable {
    auto converter = ReaderScriptTransforms::shared().makeConverter(script);
    for (const auto i : missing) {
      if (quit.stop_requested()) return;
      // A chunk the converter gives no result for keeps its original text, and the reading goes on
      // with it.
      if (auto done = converter(*texts[i])) texts[i] = std::make_shared<const std::string>(std::move(*done));
    }
    runtime::postToMainLoop(
        [texts = std::move(texts), finish = std::move(finish)]() mutable { finish(std::move(texts)); });
  });
}

void TextReaderReadAloud::beginReadAloud(ReaderChunkList texts, std::int64_t chunk, std::int64_t offset) {
  ensureSpeechController();
  dismissSpeechFailure();
  speechController->voices().setBookLanguage(loading.document() ? loading.document()->languageTag : std::string());
  // Spoken and listed in the script shown.
  speechController->start(std::move(texts), loading.shownChapters(), static_cast<int>(chunk), static_cast<int>(offset),
                          loading.shownBookTitle(), static_cast<int>(inputs.coverIndex));
}

// Sorts the controller's events: reading ended, the voice entered another chunk, or it moved
// within one. Anything else is ignored.
void TextReaderReadAloud::handleSpeechChange() {
  const bool active = speechController->isActive();
  if (!active) {
    // Resetting the markers to -1 makes the next start count as a new chunk, even at the very
    // place where the last reading ended.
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
  if (chunk != speechChunkSeen) {
    speechChunkSeen = chunk;
    speechOffsetSeen = offset;
    // The reading moved on to another chunk, or started past pictures with nothing to say: the pages
    // follow, unless the page in view ends with its start.
    speechInTail = chunk != pagination.currentChunkIndex() && spreadShows(chunk, offset);
    if (chunk != pagination.currentChunkIndex() && !speechInTail) pagination.goToChunk(chunk);
    followPages();
    return;
  }
  if (offset == speechOffsetSeen && !started) return;
  speechOffsetSeen = offset;
  followPages();
}

// Marks the paragraph being spoken, then turns the page if that text is out of view. The highlight
// is updated even when the pages are not ready to follow.
void TextReaderReadAloud::followPages() {
  const auto clear = [this] {
    if (!speechParagraph) return;
    speechParagraph.reset();
    highlightsChanged.emit();
  };
  if (!isSpeechActive() || !loading.document()) return clear();
  const int chunk = speechController->currentChunkIndex();
  const int offset = speechController->characterOffset();
  if (chunk < 0 || chunk >= loading.chunkCount()) return clear();
  // The offset is a position in the text as spoken, so the paragraph is looked up in the converted
  // chunk.
  const auto range = readaloud::ReaderSpeechParagraph::rangeContaining(offset, *loading.scriptConvertedText(chunk));
  if (!range) return clear();
  const readaloud::ReaderSpeechParagraphHighlight highlight{chunk, *range};
  // The offset moves far more often than the paragraph, so the signal is held back until the
  // paragraph differs.
  if (speechParagraph != highlight) {
    speechParagraph = highlight;
    highlightsChanged.emit();
  }
  // The page follows the voice unless the spoken text is already in view.
  const auto& pagesNow = pagination.currentPages();
  if (speechInTail && chunk != pagination.currentChunkIndex() && !spreadShows(chunk, offset)) {
    // Read on past the tail of the page in view.
    speechInTail = false;
    pagination.goToChunk(chunk);
    return;
  }
  // After goToChunk the new pages may not be cut yet. Nothing is turned then; a later movement of
  // the voice comes through here again.
  if (!pagination.paginationReady() || chunk != pagination.currentChunkIndex() || pagesNow.empty() ||
      pagesNow.front().chunkIndex != chunk)
    return;
  const auto page = ReaderPagination::pageIndex(offset, pageRanges(pagesNow));
  const auto pageIndex = pagination.currentPageIndex();
  // The end is exclusive: at page 4 of 10 with two shown, pages 4 and 5 are in view, and speech on
  // page 6 turns to a spread that begins there.
  const auto visibleEnd =
      std::min<std::int64_t>(pageIndex + std::max<std::int64_t>(pagination.paginationSpreadCount(), 1),
                             static_cast<std::int64_t>(pagesNow.size()));
  if (page >= pageIndex && page < visibleEnd) return;
  pagination.applyPageTarget(ReaderPageTarget{pagination.currentChunkIndex(), page, pagesNow});
}

// Asks for the single unit at offset, so a page counts only if it holds the place being spoken,
// not merely some text of that chunk.
bool TextReaderReadAloud::spreadShows(std::int64_t chunk, std::int64_t offset) const {
  const auto spread = pagination.currentSpreadPages();
  return std::ranges::any_of(spread, [&](const auto& page) {
    return rangeOnPage(page, chunk, {offset, 1}).has_value();
  });
}

// Passes on only the chunks added since previousChunkCount: growth from 3 to 5 appends chunks 3
// and 4. They must be prepared as in startReadAloud, converted where the book allows it, or the
// script would change midway.
void TextReaderReadAloud::documentGrew(std::size_t previousChunkCount) {
  const auto& shownDocument = loading.document();
  if (!shownDocument) return;
  const auto count = shownDocument->chunks.size();
  if (isSpeechActive() && count > previousChunkCount) {
    ReaderChunkList added;
    for (auto chunk = static_cast<std::int64_t>(previousChunkCount); chunk < static_cast<std::int64_t>(count);
         ++chunk) {
      if (shownDocument->supportsChineseConversion)
        added.pushShared(loading.scriptConvertedText(chunk));
      else
        added.pushFrom(shownDocument->chunks, static_cast<std::size_t>(chunk));
    }
    speechController->appendChunks(std::move(added), loading.shownChapters(), static_cast<int>(count));
  }
}

// --- Page highlights -----------------------------------------------------------

std::optional<Utf16Range> TextReaderReadAloud::speechHighlightRange(const ReaderPageSlice& page) const {
  // Asked page by page, so a paragraph that runs over a page break can be marked on both pages.
  if (!isSpeechActive() || !speechParagraph) return std::nullopt;
  return rangeOnPage(page, speechParagraph->chunkIndex,
                     Utf16Range{speechParagraph->range.location, speechParagraph->range.length});
}

ReaderColor TextReaderReadAloud::speechHighlightColor() const {
  // The tint is opaque in other themes; at night it is mostly transparent, so the pale colour does
  // not glare on the page.
  const double opacity = settings.values().displayedTheme() == ReaderTheme::night ? 0.22 : 1.0;
  return ReaderColor{243 / 255.0, 222 / 255.0, 197 / 255.0, opacity};
}

} // namespace reader
