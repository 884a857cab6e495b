// In-book find on the screen: the bar's query and steps become searches on
// the find controller, results become the active match and the page that
// shows it, and the pages get the ranges they highlight (the active match and
// the paragraph being read aloud).
#include <algorithm>
#include <utility>

#include "readaloud/controller/ReaderSpeechController.h"
#include "reader/textreader/TextReaderModel.h"

namespace reader {

namespace {

ReaderScriptVariant scriptOf(ReaderFindTextVariant variant) {
  return variant == ReaderFindTextVariant::traditional ? ReaderScriptVariant::traditional
                                                       : ReaderScriptVariant::simplified;
}

} // namespace

ReaderFindTextVariant TextReaderModel::findTextVariant() const {
  // Both scripts are searched in simplified: the query and the text, as shown
  // or as stored, meet there; the conversion keeps every offset in place.
  if (!shownDocument || !shownDocument->supportsChineseConversion) return ReaderFindTextVariant::original;
  return ReaderFindTextVariant::simplified;
}

std::optional<ReaderFindPlace> TextReaderModel::placeInView() const {
  if (!shownDocument) return std::nullopt;
  const auto spread = currentSpreadPages();
  if (!spread.empty()) return ReaderFindPlace{spread.front().chunkIndex, spread.front().range.location};
  return ReaderFindPlace{chunkIndex, characterOffset};
}

bool TextReaderModel::activeMatchInView() const {
  const auto& match = findSession.activeMatch;
  if (!match) return false;
  for (const auto& page : currentSpreadPages())
    if (pageIntersection(page, match->chunkIndex, match->range)) return true;
  return false;
}

void TextReaderModel::openFind() {
  const auto before = findSession.activeMatch;
  setPanel(std::nullopt);
  setAutoPaging(false);
  readerFindController->cancel();
  findSession = {};
  findFocusGeneration = foundation::UUID::random();
  findQueryFocused = false;
  findWantsFocusOnAppearance = true;
  findOrigin = placeInView();
  findHitChosen = false;
  setReaderFindVisible(true);
  findChanged.emit();
  if (before) highlightsChanged.emit();
}

void TextReaderModel::searchSelection(const std::string& text) {
  if (isBlankFindQuery(text)) return;
  openFind();
  // The selection searches at once, and the field takes the keys: with the
  // menu gone they would otherwise reach nothing the reader handles.
  runFind(text, false, false);
}

void TextReaderModel::setFindQuery(const std::string& query) { runFind(query, false, true); }

void TextReaderModel::stepFind(bool backwards) {
  // A step is a choice: the reader stays at the match when the bar closes.
  findHitChosen = true;
  runFind(findSession.query, backwards, false);
}

void TextReaderModel::runFind(const std::string& query, bool backwards, bool debounced) {
  const auto before = findSession.activeMatch;
  findBackwards = backwards;
  readerFindController->cancel();
  if (query != findSession.query) findSession = ReaderFindSession{query, std::nullopt};
  if (findVisible && shownDocument && !isBlankFindQuery(query)) {
    ReaderFindRequest request;
    request.query = query;
    // From the match on show; once the reader paged away from it, from the page in view.
    if (activeMatchInView()) request.currentMatch = findSession.activeMatch;
    request.start = placeInView();
    request.backwards = backwards;
    request.textVariant = findTextVariant();
    const auto count = shownDocument->chunks.size();
    request.chunks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) request.chunks.push_back(shownDocument->chunks.shared(i));
    if (request.textVariant != ReaderFindTextVariant::original) {
      const auto script = scriptOf(request.textVariant);
      request.convertedChunks.reserve(count);
      for (std::size_t i = 0; i < count; ++i)
        request.convertedChunks.push_back(scriptCache.cached(shownDocument->id, static_cast<std::int64_t>(i), script));
    }
    // What the worker converted is kept for the pages of this document.
    readerFindController->convertedChunk = [this, id = shownDocument->id](std::int64_t chunk,
                                                                          ReaderFindTextVariant variant,
                                                                          ReaderFindRequest::SharedText text) {
      if (variant != ReaderFindTextVariant::original) scriptCache.store(id, chunk, scriptOf(variant), std::move(text));
    };
    readerFindController->search(std::move(request), debounced);
  } else {
    findSession.activeMatch.reset();
  }
  findChanged.emit();
  if (before != findSession.activeMatch) highlightsChanged.emit();
}

void TextReaderModel::closeFind() {
  const auto before = findSession.activeMatch;
  findWantsFocusOnAppearance = false;
  findQueryFocused = false;
  readerFindController->cancel();
  setReaderFindVisible(false);
  findSession = {};
  // Matches only looked at while typing: reading goes on where it was.
  const auto origin = std::exchange(findOrigin, std::nullopt);
  if (origin && !findHitChosen && placeInView() != origin && origin->chunkIndex < chunkCount()) {
    ReaderBookmark place;
    place.chunkIndex = origin->chunkIndex;
    place.characterOffset = origin->offset;
    openBookmark(place);
  }
  findChanged.emit();
  if (before) highlightsChanged.emit();
}

void TextReaderModel::dismissFindKeyboard() {
  findWantsFocusOnAppearance = false;
  findQueryFocused = false;
}

bool TextReaderModel::findShouldFocusOnAppearance(const foundation::UUID& generation) const {
  return generation == findFocusGeneration && (findWantsFocusOnAppearance || findQueryFocused) && findVisible &&
         !openPanel && !windowOverviewShown;
}

void TextReaderModel::findFocusChanged(bool focused, const foundation::UUID& generation) {
  if (generation != findFocusGeneration) return;
  findWantsFocusOnAppearance = false;
  findQueryFocused = focused;
}

bool TextReaderModel::isFindSearching() const {
  if (readerFindController->isSearching()) return true;
  // A book still loading has no final answer yet.
  return shownDocument && !shownDocument->isComplete && !isBlankFindQuery(findSession.query);
}

bool TextReaderModel::findShowsNotFound() const {
  // Never beside a highlighted match.
  if (!shownDocument || !shownDocument->isComplete || isFindSearching() || findSession.activeMatch) return false;
  const auto& result = readerFindController->result();
  return result && result->query == findSession.query && !result->match;
}

std::optional<ReaderFindTally> TextReaderModel::findTally() const {
  const auto& result = readerFindController->result();
  if (isFindSearching() || !result || result->query != findSession.query || !result->match ||
      result->match != findSession.activeMatch)
    return std::nullopt;
  return result->tally;
}

bool TextReaderModel::findWrapped() const {
  const auto& result = readerFindController->result();
  return !isFindSearching() && result && result->query == findSession.query && result->match &&
         result->match == findSession.activeMatch && result->wrapped;
}

void TextReaderModel::handleFindResultChange() {
  const auto& result = readerFindController->result();
  if (result && result->id != handledFindResult) {
    handledFindResult = result->id;
    if (findVisible && result->query == findSession.query && result->match) {
      findSession.activeMatch = result->match;
      revealActiveFindMatch();
      highlightsChanged.emit();
    }
  }
  findChanged.emit();
}

void TextReaderModel::handleSettingsChangeForFind() {
  if (stored.usesTraditionalChinese == findScriptIsTraditional) return;
  findScriptIsTraditional = stored.usesTraditionalChinese;
  // The match was measured in the other script's text.
  if (!findVisible || isBlankFindQuery(findSession.query)) return;
  findSession.activeMatch.reset();
  runFind(findSession.query, false, false);
  highlightsChanged.emit();
}

void TextReaderModel::refreshFindAfterDocumentChange() {
  if (!findVisible || isBlankFindQuery(findSession.query)) return;
  findSession.activeMatch.reset();
  runFind(findSession.query, false, false);
}

void TextReaderModel::documentGrew(std::size_t previousChunkCount) {
  if (!shownDocument) return;
  const auto count = shownDocument->chunks.size();
  if (findVisible && !isBlankFindQuery(findSession.query) && !findSession.activeMatch)
    runFind(findSession.query, false, false);
  else if (shownDocument->isComplete)
    findChanged.emit(); // the bar may now say "not found"
  if (isSpeechActive() && count > previousChunkCount) {
    std::vector<std::string> added;
    for (auto chunk = static_cast<std::int64_t>(previousChunkCount); chunk < static_cast<std::int64_t>(count); ++chunk)
      added.push_back(*scriptConvertedText(chunk));
    speechController->appendChunks(std::move(added), shownChapters(), static_cast<int>(count));
  }
}

void TextReaderModel::revealActiveFindMatch() {
  const auto& match = findSession.activeMatch;
  if (!match || !shownDocument || match->chunkIndex < 0 || match->chunkIndex >= chunkCount()) return;
  if (!(paginationViewport.width > 0) || !(paginationViewport.height > 0)) return;
  const bool shownChunk =
      match->chunkIndex == chunkIndex && !pagesNow.empty() && pagesNow.front().chunkIndex == chunkIndex;
  auto chunkPages = shownChunk ? pagesNow : pages(match->chunkIndex);
  std::optional<std::int64_t> target;
  for (std::size_t i = 0; i < chunkPages.size(); ++i) {
    const auto& range = chunkPages[i].range;
    // The last page it reaches: a match over a page break shows on the later page.
    if (std::min(range.end(), match->range.end()) > std::max(range.location, match->range.location))
      target = static_cast<std::int64_t>(i);
  }
  if (!target) return;
  const auto location = match->range.location;
  applyPageTarget(ReaderPageTarget{match->chunkIndex, *target, std::move(chunkPages)});
  characterOffset = location;
  pendingPageIndex.reset();
}

// --- Page highlights -----------------------------------------------------------

std::optional<Utf16Range> TextReaderModel::pageIntersection(const ReaderPageSlice& page, std::int64_t chunk,
                                                            Utf16Range range) const {
  if (page.chunkIndex != chunk) return std::nullopt;
  const auto start = std::max(page.range.location, range.location);
  const auto end = std::min(page.range.end(), range.end());
  if (end <= start) return std::nullopt;
  return Utf16Range{start - page.range.location, end - start};
}

std::vector<Utf16Range> TextReaderModel::findHighlightRanges(const ReaderPageSlice& page) const {
  if (auto range = activeFindMatchRange(page)) return {*range};
  return {};
}

std::optional<Utf16Range> TextReaderModel::activeFindMatchRange(const ReaderPageSlice& page) const {
  const auto& match = findSession.activeMatch;
  if (!match || page.chunkIndex != chunkIndex) return std::nullopt;
  return pageIntersection(page, match->chunkIndex, match->range);
}

std::optional<Utf16Range> TextReaderModel::speechHighlightRange(const ReaderPageSlice& page) const {
  if (!isSpeechActive() || !speechParagraph) return std::nullopt;
  return pageIntersection(page, speechParagraph->chunkIndex,
                          Utf16Range{speechParagraph->range.location, speechParagraph->range.length});
}

ReaderColor TextReaderModel::speechHighlightColor() const {
  const double opacity = stored.displayedTheme() == ReaderTheme::night ? 0.22 : 1.0;
  return ReaderColor{243 / 255.0, 222 / 255.0, 197 / 255.0, opacity};
}

} // namespace reader
