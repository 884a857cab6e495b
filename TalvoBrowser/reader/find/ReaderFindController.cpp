/*
 * Finds a query in a book's chunks on a background thread and reports back to the main thread.
 * search() cancels what ran before, takes the new generation and hands a shared, constant request
 * to startWorker(), whose thread runs findMatch(), then countMatches() unless counts came along,
 * then tally(). The worker touches no member: matches, tallies and conversions travel as callbacks
 * posted to the main loop. There finish() must run before finishTally(), which adds to the result
 * that finish() stored. Stopping takes two means, the flag that ends the worker's loops and the
 * generation that turns away callbacks already posted.
 */
#include "reader/find/ReaderFindController.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "foundation/Utf16.h"
#include "reader/find/ReaderFindText.h"
#include "reader/textreader/ReaderScriptConversion.h"
#include "runtime/BackgroundThreads.h"

namespace reader {

namespace {

ReaderScriptVariant scriptOf(ReaderFindTextVariant variant) {
  return variant == ReaderFindTextVariant::traditional ? ReaderScriptVariant::traditional
                                                       : ReaderScriptVariant::simplified;
}

// The query as searched: in the variant's script, so that a query typed in
// either script finds the text shown in the other.
std::string searchedQuery(const ReaderFindRequest& request) {
  if (request.textVariant == ReaderFindTextVariant::original) return request.query;
  auto converted = ReaderScriptTransforms::shared().convert(request.query, scriptOf(request.textVariant));
  return converted ? std::move(*converted) : request.query;
}

// The chunks' texts as searched: in the variant's script, the screen's
// conversions taken as given, every conversion made here reported.
class SearchedTexts {
public:
  SearchedTexts(const ReaderFindRequest& request, ReaderFindController::ConvertedChunk converted)
      : request(request), converted(std::move(converted)) {}

  // Never returns null: a missing chunk becomes an empty text and a failed conversion the
  // original, so callers dereference the result unchecked.
  ReaderFindRequest::SharedText operator()(std::int64_t chunk) {
    const auto index = static_cast<std::size_t>(chunk);
    if (index < request.convertedChunks.size() && request.convertedChunks[index]) return request.convertedChunks[index];
    const auto original = request.chunks.shared(index);
    if (!original || request.textVariant == ReaderFindTextVariant::original)
      return ReaderFindController::convert(original, request.textVariant);
    ReaderFindRequest::SharedText text;
    // A transform of the search's own once a second chunk needs converting.
    if (++conversions == 1) {
      text = ReaderFindController::convert(original, request.textVariant);
    } else {
      // Made once and kept for the remaining chunks; a search that converts a single chunk does
      // without it.
      if (!converter) converter = ReaderScriptTransforms::shared().makeConverter(scriptOf(request.textVariant));
      auto done = converter(*original);
      text = done ? std::make_shared<const std::string>(std::move(*done)) : original;
    }
    // Compares pointers: both conversion paths hand back the original pointer when nothing was
    // converted, and such a chunk is not reported.
    if (text != original && converted) converted(chunk, text);
    return text;
  }

private:
  const ReaderFindRequest& request;
  // Held by value: counting hands a temporary.
  ReaderFindController::ConvertedChunk converted;
  ReaderScriptTransforms::Converter converter;
  std::int64_t conversions = 0;
};

} // namespace

ReaderFindController::~ReaderFindController() {
  // Ended first to shut off the guarded callbacks, which capture this; the flag then stops the
  // worker at its next check. The thread shares ownership of the flag and the request, so it may
  // outlast the controller.
  lifetime.end();
  if (cancelFlag) cancelFlag->store(true);
}

ReaderFindRequest::SharedText ReaderFindController::convert(const ReaderFindRequest::SharedText& chunk,
                                                            ReaderFindTextVariant variant) {
  if (!chunk) return std::make_shared<const std::string>();
  if (variant == ReaderFindTextVariant::original) return chunk;
  auto converted = ReaderScriptTransforms::shared().convert(*chunk, scriptOf(variant));
  if (!converted) return chunk;
  return std::make_shared<const std::string>(std::move(*converted));
}

ReaderFindOutcome ReaderFindController::findMatch(const ReaderFindRequest& request, const std::atomic<bool>& cancelled,
                                                  const ConvertedChunk& converted) {
  const auto count = static_cast<std::int64_t>(request.chunks.size());
  if (request.query.empty() || count == 0) return {};
  const ReaderFindMatcher matcher(searchedQuery(request));
  // A query made up of nonspacing marks alone is not empty but folds to nothing.
  if (matcher.isEmpty()) return {};
  SearchedTexts textOf(request, converted);
  const bool backwards = request.backwards;
  constexpr auto textEnd = std::numeric_limits<std::int64_t>::max();

  // Where the search begins: after (before) the current match, else at the
  // given place, else at the book's start (end).
  std::int64_t startChunk = backwards ? count - 1 : 0;
  std::int64_t anchor = backwards ? textEnd : 0;
  if (const auto& current = request.currentMatch) {
    // A match whose chunk no longer exists is moved to the nearest chunk, at offset 0. With 5
    // chunks, index 9 becomes 4: a forward search then reads chunk 4 from its beginning, while a
    // backward one has nothing before offset 0 and goes on to chunk 3.
    startChunk = std::clamp<std::int64_t>(current->chunkIndex, 0, count - 1);
    anchor = current->chunkIndex != startChunk ? 0 : backwards ? current->range.location : current->range.end();
  } else if (const auto& place = request.start) {
    startChunk = std::clamp<std::int64_t>(place->chunkIndex, 0, count - 1);
    anchor = place->chunkIndex == startChunk ? place->offset : 0;
  }
  const auto startText = textOf(startChunk);
  // An offset past the text is pulled back to its end: 50 in a text of 40 units becomes 40, so a
  // forward first leg finds nothing and the last leg covers the entire chunk.
  anchor = std::clamp<std::int64_t>(anchor, 0, static_cast<std::int64_t>(foundation::utf16Length(*startText)));

  // On to the end (start) of the book...
  const auto firstLeg =
      backwards ? matcher.find(*startText, 0, anchor, true) : matcher.find(*startText, anchor, textEnd, false);
  if (firstLeg) return {ReaderFindMatch{startChunk, *firstLeg}, false};
  const std::int64_t step = backwards ? -1 : 1;
  // From chunk 2 of 5 (counted from 0), a forward search visits 3 and 4 here, then 0 and 1 in the
  // loop below; a backward one visits 1 and 0, then 4 and 3.
  for (auto chunk = startChunk + step; chunk >= 0 && chunk < count; chunk += step) {
    if (cancelled.load(std::memory_order_relaxed)) return {};
    const auto text = textOf(chunk);
    if (text->empty()) continue;
    if (auto hit = matcher.find(*text, backwards)) return {ReaderFindMatch{chunk, *hit}, false};
  }
  // ...then from the other end back to where it began, the current match included.
  for (auto chunk = backwards ? count - 1 : 0; chunk != startChunk; chunk += step) {
    if (cancelled.load(std::memory_order_relaxed)) return {};
    const auto text = textOf(chunk);
    if (text->empty()) continue;
    if (auto hit = matcher.find(*text, backwards)) return {ReaderFindMatch{chunk, *hit}, true};
  }
  if (cancelled.load(std::memory_order_relaxed)) return {};
  // With a current match, the anchor is its edge in the search direction, so the match itself
  // falls in this leg. If the one match is at [3, 6), a forward search tries [6, end) first and
  // then finds it again in [0, 6), marked as wrapped.
  const auto lastLeg =
      backwards ? matcher.find(*startText, anchor, textEnd, true) : matcher.find(*startText, 0, anchor, false);
  if (lastLeg) return {ReaderFindMatch{startChunk, *lastLeg}, true};
  return {};
}

// An empty optional means cancelled and nothing else: a query that folds to nothing gives a zero
// for each chunk.
std::optional<std::vector<std::int64_t>> ReaderFindController::countMatches(const ReaderFindRequest& request,
                                                                            const std::atomic<bool>& cancelled) {
  const ReaderFindMatcher matcher(searchedQuery(request));
  SearchedTexts textOf(request, {});
  std::vector<std::int64_t> counts(request.chunks.size(), 0);
  if (matcher.isEmpty()) return counts;
  for (std::size_t chunk = 0; chunk < counts.size(); ++chunk) {
    if (cancelled.load(std::memory_order_relaxed)) return std::nullopt;
    counts[chunk] = matcher.count(*textOf(static_cast<std::int64_t>(chunk)));
  }
  return counts;
}

// Adds the matches of the earlier chunks, those starting before this one in its own chunk, and one
// for itself. With counts {2, 0, 3} and the second match of chunk 2, that is 2 + 0 + 1 + 1 = 4 of
// 5. A chunk beyond the counts leaves the ordinal at 0.
ReaderFindTally ReaderFindController::tally(const ReaderFindRequest& request, const std::vector<std::int64_t>& counts,
                                            const ReaderFindMatch& match) {
  ReaderFindTally tally;
  for (const auto count : counts) tally.total += count;
  const auto chunk = static_cast<std::size_t>(std::max<std::int64_t>(match.chunkIndex, 0));
  if (chunk >= counts.size() || chunk >= request.chunks.size()) return tally;
  for (std::size_t i = 0; i < chunk; ++i) tally.ordinal += counts[i];
  SearchedTexts textOf(request, {});
  tally.ordinal += ReaderFindMatcher(searchedQuery(request)).count(*textOf(match.chunkIndex), match.range.location) + 1;
  // find() may land on overlapping matches that count() steps over. In "aaa" a backward search for
  // "aa" finds offset 1, while the count meets just the one at 0: 1 + 1 = 2 is cut to the total of
  // 1.
  tally.ordinal = std::min(tally.ordinal, tally.total);
  return tally;
}

ReaderFindController::CountsKey ReaderFindController::countsKey(const ReaderFindRequest& request) {
  CountsKey key{request.query, request.textVariant, request.chunks.size(), 0};
  for (const auto chunk : request.chunks) key.textSize += chunk.size();
  return key;
}

void ReaderFindController::cancel() {
  debounceTimer.cancel();
  if (cancelFlag) cancelFlag->store(true);
  cancelFlag.reset();
  // A finish() or finishTally() already waiting in the main loop no longer matches and is dropped.
  ++generation;
  // The worker may still be counting when searching is false. That stops too, without a signal, as
  // neither the state nor the result changes.
  if (!searching) return;
  searching = false;
  changed.emit();
}

void ReaderFindController::search(ReaderFindRequest request, bool debounce) {
  cancel();
  lastResult.reset();
  searching = true;
  if (!request.counts && keptCounts && countsKey(request) == keptCountsKey) request.counts = keptCounts;
  const auto current = generation;
  auto shared = std::make_shared<const ReaderFindRequest>(std::move(request));
  if (debounce) {
    // searching is already true while the timer runs, so the wait shows as a search.
    debounceTimer = runtime::runAfter(debounceDelay, lifetime.guard([this, shared, current] {
      if (current == generation) startWorker(shared, current);
    }));
  } else {
    startWorker(std::move(shared), current);
  }
  changed.emit();
}

void ReaderFindController::startWorker(std::shared_ptr<const ReaderFindRequest> request, std::uint64_t current) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  cancelFlag = flag;
  auto deliver = lifetime.guard(
      [this, current](std::string query, ReaderFindOutcome outcome) { finish(current, std::move(query), outcome); });
  auto deliverTally =
      lifetime.guard([this, current, key = countsKey(*request)](
                         ReaderFindTally tally, std::shared_ptr<const std::vector<std::int64_t>> counts) {
        // The counts hold for their text whichever search asked for them.
        keptCountsKey = key;
        keptCounts = std::move(counts);
        finishTally(current, tally);
      });
  // The receiver of this search's conversions, as it was when the search started.
  auto handBack = lifetime.guard([receiver = convertedChunk](std::int64_t chunk, ReaderFindTextVariant variant,
                                                             ReaderFindRequest::SharedText text) {
    if (receiver) receiver(chunk, variant, std::move(text));
  });
  runtime::startBackgroundThread("reader-find", [request = std::move(request), flag = std::move(flag),
                                                 deliver = std::move(deliver), deliverTally = std::move(deliverTally),
                                                 handBack = std::move(handBack)](std::stop_token quit) mutable {
    // Quitting cancels the search as a new one would.
    const std::stop_callback cancelAtQuit(quit, [flag] { flag->store(true); });
    // Gathered on the worker and posted as one batch, since the receiver is to be called on the
    // main thread.
    std::vector<std::pair<std::int64_t, ReaderFindRequest::SharedText>> convertedChunks;
    auto outcome = findMatch(*request, *flag, [&](std::int64_t chunk, ReaderFindRequest::SharedText text) {
      convertedChunks.emplace_back(chunk, std::move(text));
    });
    // The conversions are worth keeping even when the search was superseded.
    if (!convertedChunks.empty())
      runtime::postToMainLoop([variant = request->textVariant, convertedChunks = std::move(convertedChunks),
                               handBack = std::move(handBack)]() mutable {
        for (auto& [chunk, text] : convertedChunks) handBack(chunk, variant, std::move(text));
      });
    if (flag->load()) return;
    // Posted before counting, so the match shows without waiting for a read of the whole book.
    runtime::postToMainLoop([deliver = std::move(deliver), query = request->query, outcome]() mutable {
      deliver(std::move(query), outcome);
    });
    if (!outcome.match) return;
    auto counts = request->counts;
    if (!counts) {
      auto counted = countMatches(*request, *flag);
      if (!counted) return;
      counts = std::make_shared<const std::vector<std::int64_t>>(std::move(*counted));
    }
    const auto tallied = tally(*request, *counts, *outcome.match);
    runtime::postToMainLoop([deliverTally = std::move(deliverTally), tallied, counts = std::move(counts)]() mutable {
      deliverTally(tallied, std::move(counts));
    });
  });
}

void ReaderFindController::finish(std::uint64_t finished, std::string query, ReaderFindOutcome outcome) {
  if (finished != generation) return;
  searching = false;
  lastResult = ReaderFindResult{foundation::UUID::random(), std::move(query), outcome.match, outcome.wrapped, {}};
  changed.emit();
}

void ReaderFindController::finishTally(std::uint64_t finished, ReaderFindTally tally) {
  if (finished != generation || !lastResult || !lastResult->match) return;
  cancelFlag.reset();
  lastResult->tally = tally;
  changed.emit();
}

} // namespace reader
