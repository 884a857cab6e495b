/*
 * Runs the find bar of the text reader: it holds the query and the match on show, has a controller
 * search the chunks, and turns the pages to what was found. Typing, stepping and changes of
 * document or script lead to runFind, which cancels the running search and sends a new request.
 * The answer comes back through handleFindResultChange, which applies it only if it belongs to the
 * current query. openFind and closeFind frame a session, and both fix the place in the text before
 * the bar's visibility changes the page height.
 */
#include "reader/textreader/TextReaderFind.h"

#include <algorithm>
#include <utility>

#include "reader/find/TalvoReaderFindBar.h"
#include "reader/textreader/TextReaderPageRanges.h"

namespace reader {

namespace {

// Anything but traditional maps to simplified, the original text included, so callers test for
// original before they convert.
ReaderScriptVariant scriptOf(ReaderFindTextVariant variant) {
  return variant == ReaderFindTextVariant::traditional ? ReaderScriptVariant::traditional
                                                       : ReaderScriptVariant::simplified;
}

} // namespace

TextReaderFind::TextReaderFind(Parts parts)
    : loading(parts.loading), pagination(parts.pagination), overlays(parts.overlays), settings(parts.settings) {}

TextReaderFind::~TextReaderFind() { lifetime.end(); }

// Each callback is bound to the lifetime token, which the destructor ends, because the bar keeps
// them for its own use.
TalvoReaderFindBarActions TextReaderFind::barActions() {
  return {
      .queryChanged = lifetime.guard([this](const std::string& query) { setFindQuery(query); }),
      .previous = lifetime.guard([this] { stepFind(true); }),
      .next = lifetime.guard([this] { stepFind(false); }),
      .close = lifetime.guard([this] { closeFind(); }),
      .focusOnAppearance = lifetime.guard(
          [this](const foundation::UUID& generation) { return findShouldFocusOnAppearance(generation); }),
      .focusChanged = lifetime.guard(
          [this](bool focused, const foundation::UUID& generation) { findFocusChanged(focused, generation); }),
  };
}

ReaderFindTextVariant TextReaderFind::findTextVariant() const {
  // Both scripts are searched in simplified: the query and the text, as shown
  // or as stored, meet there; the conversion keeps every offset in place.
  const auto& shownDocument = loading.document();
  if (!shownDocument || !shownDocument->supportsChineseConversion) return ReaderFindTextVariant::original;
  return ReaderFindTextVariant::simplified;
}

std::optional<ReaderFindPlace> TextReaderFind::placeInView() const {
  if (!loading.document()) return std::nullopt;
  // The start of the first page in the spread is the place; before there are pages, the current
  // chunk and offset stand in.
  const auto spread = pagination.currentSpreadPages();
  if (!spread.empty()) return ReaderFindPlace{spread.front().chunkIndex, spread.front().range.location};
  return ReaderFindPlace{pagination.currentChunkIndex(), pagination.currentCharacterOffset()};
}

bool TextReaderFind::activeMatchInView() const {
  const auto& match = findSession.activeMatch;
  if (!match) return false;
  // A match on any page of the spread counts, not just on the first.
  for (const auto& page : pagination.currentSpreadPages())
    if (rangeOnPage(page, match->chunkIndex, match->range)) return true;
  return false;
}

void TextReaderFind::openFind() {
  // Remembered so that the highlight signal goes out only if a highlight disappears.
  const auto before = findSession.activeMatch;
  overlays.setPanel(std::nullopt);
  overlays.setAutoPaging(false);
  readerFindController->cancel();
  findSession = {};
  // A new generation for each opening lets findFocusChanged ignore late reports from an earlier
  // bar.
  findFocusGeneration = foundation::UUID::random();
  findQueryFocused = false;
  findWantsFocusOnAppearance = true;
  // The bar takes the page's foot: the spread in view stays the one in view,
  // and comes back as it was when the bar goes.
  pagination.rememberSpreadBeforeFootChange();
  // Both pagination calls must come before the bar is made visible, while the old page height
  // still holds.
  pagination.anchorSpreadStart();
  overlays.setReaderFindVisible(true);
  findChanged.emit();
  if (before) highlightsChanged.emit();
}

void TextReaderFind::searchSelection(const std::string& text) {
  if (isBlankFindQuery(text)) return;
  // Goes first because it empties the session; runFind then stores the selected text as a new
  // query.
  openFind();
  // The selection searches at once, and the field takes the keys: with the
  // menu gone they would otherwise reach nothing the reader handles.
  runFind(text, false, false);
}

// Typing is debounced, unlike a step or a selection, which searches at once.
void TextReaderFind::setFindQuery(const std::string& query) { runFind(query, false, true); }

// Passes the session's own query, so runFind keeps the match and can continue from it.
void TextReaderFind::stepFind(bool backwards) { runFind(findSession.query, backwards, false); }

void TextReaderFind::runFind(const std::string& query, bool backwards, bool debounced) {
  const auto before = findSession.activeMatch;
  findBackwards = backwards;
  readerFindController->cancel();
  // A new query drops the old match. The same query keeps it until an answer replaces it, so the
  // highlight stays during a step.
  if (query != findSession.query) findSession = ReaderFindSession{query, std::nullopt};
  const auto& shownDocument = loading.document();
  if (overlays.isReaderFindVisible() && shownDocument && !isBlankFindQuery(query)) {
    ReaderFindRequest request;
    request.query = query;
    // From the match on show; once the reader paged away from it, from the page in view.
    if (activeMatchInView()) request.currentMatch = findSession.activeMatch;
    // Set in every request, so there is a starting point even without a current match.
    request.start = placeInView();
    request.backwards = backwards;
    request.textVariant = findTextVariant();
    const auto count = shownDocument->chunks.size();
    request.chunks = shownDocument->chunks;
    if (request.textVariant != ReaderFindTextVariant::original) {
      const auto script = scriptOf(request.textVariant);
      // One entry per chunk in chunk order, so an index means the same chunk here as in
      // request.chunks.
      request.convertedChunks.reserve(count);
      for (std::size_t i = 0; i < count; ++i)
        request.convertedChunks.push_back(
            loading.scriptCache().cached(shownDocument->id, static_cast<std::int64_t>(i), script));
    }
    // What the worker converted is kept for the pages of this document.
    readerFindController->convertedChunk = [this, id = shownDocument->id](std::int64_t chunk,
                                                                          ReaderFindTextVariant variant,
                                                                          ReaderFindRequest::SharedText text) {
      // The id was captured when the search began, so a conversion that arrives after a change of
      // document is still stored under the document it came from.
      if (variant != ReaderFindTextVariant::original)
        loading.scriptCache().store(id, chunk, scriptOf(variant), std::move(text));
    };
    readerFindController->search(std::move(request), debounced);
  } else {
    // A hidden bar, a missing document or a blank query starts no search, and no match may remain
    // on show.
    findSession.activeMatch.reset();
  }
  findChanged.emit();
  if (before != findSession.activeMatch) highlightsChanged.emit();
}

void TextReaderFind::closeFind() {
  // The place is worked out while the session and the old layout still exist; hiding the bar and
  // emptying the session have to come after.
  const auto before = findSession.activeMatch;
  findWantsFocusOnAppearance = false;
  findQueryFocused = false;
  readerFindController->cancel();
  // Reading goes on from the spread in view, the one the last match brought,
  // with the match still in view.
  if (const auto& match = findSession.activeMatch; match && activeMatchInView())
    pagination.keepPlaceThroughFootChange(match->chunkIndex, match->range.location);
  else if (const auto place = placeInView())
    pagination.keepPlaceThroughFootChange(place->chunkIndex, place->offset);
  else
    pagination.anchorSpreadStart();
  overlays.setReaderFindVisible(false);
  findSession = {};
  findChanged.emit();
  if (before) highlightsChanged.emit();
}

void TextReaderFind::dismissFindKeyboard() {
  findWantsFocusOnAppearance = false;
  findQueryFocused = false;
}

bool TextReaderFind::findShouldFocusOnAppearance(const foundation::UUID& generation) const {
  // Focus is due if this opening still waits for its first focus, or if the field had it when last
  // reported. A panel or the window overview in front holds it back.
  return generation == findFocusGeneration && (findWantsFocusOnAppearance || findQueryFocused) &&
         overlays.isReaderFindVisible() && !overlays.panel() && !overlays.isShowingWindowOverview();
}

void TextReaderFind::findFocusChanged(bool focused, const foundation::UUID& generation) {
  if (generation != findFocusGeneration) return;
  // The first report uses up the wish for focus. If it says the field lost the keys, the bar will
  // not take them again when it reappears.
  findWantsFocusOnAppearance = false;
  findQueryFocused = focused;
}

bool TextReaderFind::isFindSearching() const {
  if (readerFindController->isSearching()) return true;
  // A book still loading has no final answer yet.
  const auto& shownDocument = loading.document();
  // While the book loads, a query that is not blank counts as searching, which also holds back the
  // tally and "not found".
  return shownDocument && !shownDocument->isComplete && !isBlankFindQuery(findSession.query);
}

bool TextReaderFind::findShowsNotFound() const {
  // Never beside a highlighted match.
  const auto& shownDocument = loading.document();
  if (!shownDocument || !shownDocument->isComplete || isFindSearching() || findSession.activeMatch) return false;
  const auto& result = readerFindController->result();
  // The result must answer the current query: one for "ab" says nothing once the field holds
  // "abc".
  return result && result->query == findSession.query && !result->match;
}

std::optional<ReaderFindTally> TextReaderFind::findTally() const {
  const auto& result = readerFindController->result();
  // The tally belongs to the result's match, so it shows only while that same match is the
  // highlighted one.
  if (isFindSearching() || !result || result->query != findSession.query || !result->match ||
      result->match != findSession.activeMatch)
    return std::nullopt;
  return result->tally;
}

bool TextReaderFind::findWrapped() const {
  const auto& result = readerFindController->result();
  return !isFindSearching() && result && result->query == findSession.query && result->match &&
         result->match == findSession.activeMatch && result->wrapped;
}

void TextReaderFind::handleFindResultChange() {
  const auto& result = readerFindController->result();
  // Each result is applied once, by its id. A later call with the same result refreshes the bar
  // but does not pull the reader back to a match they have paged away from.
  if (result && result->id != handledFindResult) {
    handledFindResult = result->id;
    if (overlays.isReaderFindVisible() && result->query == findSession.query && result->match) {
      // Set before the reveal, which reads the match from the session.
      findSession.activeMatch = result->match;
      revealActiveFindMatch();
      highlightsChanged.emit();
    }
  }
  findChanged.emit();
}

void TextReaderFind::handleSettingsChange() {
  if (settings.values().usesTraditionalChinese == findScriptIsTraditional) return;
  // Noted before the early return, so a switch made while the bar is hidden is not taken for a new
  // one later.
  findScriptIsTraditional = settings.values().usesTraditionalChinese;
  // The match was measured in the other script's text.
  if (!overlays.isReaderFindVisible() || isBlankFindQuery(findSession.query)) return;
  findSession.activeMatch.reset();
  runFind(findSession.query, false, false);
  // runFind takes its own comparison value after the reset above and sees no change, so the signal
  // has to be sent here.
  highlightsChanged.emit();
}

void TextReaderFind::refreshFindAfterDocumentChange() {
  if (!overlays.isReaderFindVisible() || isBlankFindQuery(findSession.query)) return;
  // The offsets were measured in the earlier text. Without them, runFind starts from the page in
  // view.
  findSession.activeMatch.reset();
  runFind(findSession.query, false, false);
}

void TextReaderFind::documentGrew() {
  const auto& shownDocument = loading.document();
  if (!shownDocument) return;
  // A match already found stays as it is; without one, the query runs again over the longer text.
  if (overlays.isReaderFindVisible() && !isBlankFindQuery(findSession.query) && !findSession.activeMatch)
    runFind(findSession.query, false, false);
  else if (shownDocument->isComplete)
    findChanged.emit(); // the bar may now say "not found"
}

void TextReaderFind::revealActiveFindMatch() {
  const auto& match = findSession.activeMatch;
  if (!match || !loading.document() || match->chunkIndex < 0 || match->chunkIndex >= loading.chunkCount()) return;
  const auto viewport = pagination.paginationViewport();
  // Without a real viewport there are no pages to measure against. Written this way, the test also
  // turns away NaN.
  if (!(viewport.width > 0) || !(viewport.height > 0)) return;
  const auto chunkIndex = pagination.currentChunkIndex();
  const auto& pagesNow = pagination.currentPages();
  // The current pages are reused only if they really belong to the match's chunk; otherwise that
  // chunk is paginated here.
  const bool shownChunk =
      match->chunkIndex == chunkIndex && !pagesNow.empty() && pagesNow.front().chunkIndex == chunkIndex;
  auto chunkPages = shownChunk ? pagesNow : pagination.pages(match->chunkIndex);
  std::optional<std::int64_t> target;
  for (std::size_t i = 0; i < chunkPages.size(); ++i) {
    // With pages 0 to 100 and 100 to 200, a match from 95 to 105 overlaps both and the second
    // wins. One from 95 to 100 only touches the second page, which the strict comparison leaves
    // out.
    const auto& range = chunkPages[i].range;
    // The last page it reaches: a match over a page break shows on the later page.
    if (std::min(range.end(), match->range.end()) > std::max(range.location, match->range.location))
      target = static_cast<std::int64_t>(i);
  }
  auto matchChunk = match->chunkIndex;
  if (!target && matchChunk > 0 && isInTailOfPreviousChunk(chunkPages, match->range.location)) {
    // It shows at the end of the previous chunk's last page.
    chunkPages = pagination.pages(--matchChunk);
    if (!chunkPages.empty()) target = static_cast<std::int64_t>(chunkPages.size()) - 1;
  }
  if (!target) return;
  // The match's offset counts within its own chunk. When the previous chunk's last page shows it,
  // that page's start is used instead. This has to be read before chunkPages is moved away below.
  const auto location = matchChunk == match->chunkIndex ? match->range.location : chunkPages.back().range.location;
  pagination.revealPageTarget(ReaderPageTarget{matchChunk, *target, std::move(chunkPages)}, location);
}

// --- Page highlights -----------------------------------------------------------

std::vector<Utf16Range> TextReaderFind::findHighlightRanges(const ReaderPageSlice& page) const {
  if (auto range = activeFindMatchRange(page)) return {*range};
  return {};
}

std::optional<Utf16Range> TextReaderFind::activeFindMatchRange(const ReaderPageSlice& page) const {
  const auto& match = findSession.activeMatch;
  // The test is on the page's chunk, not the match's: the match may belong to the following chunk
  // and show at the end of this one, so rangeOnPage gets the match's own chunk.
  if (!match || page.chunkIndex != pagination.currentChunkIndex()) return std::nullopt;
  return rangeOnPage(page, match->chunkIndex, match->range);
}

} // namespace reader
