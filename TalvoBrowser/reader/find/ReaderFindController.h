#pragma once
// Searches one book for the next or previous occurrence of a query. Each
// search runs on a worker thread over the request's copies and looks at the
// cancel flag between chunks; its result comes back through the main loop
// with its generation, and only the newest search publishes. A query being
// typed waits 240 ms first (a main-loop timer), so only the last keystroke of
// a burst searches. Past either end of the book the search goes on from the
// other end, back to where it began, and says that it did. After the match
// the worker counts the query's matches in the whole book (once per text:
// the counts are kept for the next steps) and publishes where the match lies
// among them. In the Chinese variants the query is converted to the variant's
// script too, so either script finds the other. Chunks the worker had to
// convert are handed back on the main loop, for the screen's conversion cache.
// Main thread, except findMatch and tally.
#include <sigc++/signal.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/find/ReaderFindTypes.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"

namespace reader {

class ReaderFindController {
public:
  static constexpr std::chrono::milliseconds debounceDelay{240};

  ReaderFindController() = default;
  ~ReaderFindController();
  ReaderFindController(const ReaderFindController&) = delete;
  ReaderFindController& operator=(const ReaderFindController&) = delete;

  bool isSearching() const { return searching; }
  const std::optional<ReaderFindResult>& result() const { return lastResult; }

  // Cancels the running search, clears the result and starts a new one.
  void search(ReaderFindRequest request, bool debounce);
  // Stops the running search; the result stays.
  void cancel();

  // isSearching or result changed.
  sigc::signal<void()> changed;
  // A chunk the worker converted: its index and text in the request's variant.
  std::function<void(std::int64_t chunk, ReaderFindTextVariant, ReaderFindRequest::SharedText)> convertedChunk;

  // The search itself, off the main thread. Checks `cancelled` before each
  // chunk after the first; `converted` hears of every chunk it converted.
  using ConvertedChunk = std::function<void(std::int64_t, ReaderFindRequest::SharedText)>;
  static ReaderFindOutcome findMatch(const ReaderFindRequest& request,
                                     const std::atomic<bool>& cancelled = std::atomic<bool>{false},
                                     const ConvertedChunk& converted = {});
  // How often the query occurs in each chunk (none when cancelled).
  static std::optional<std::vector<std::int64_t>>
  countMatches(const ReaderFindRequest& request, const std::atomic<bool>& cancelled = std::atomic<bool>{false});
  // Where the match lies among the counted matches.
  static ReaderFindTally tally(const ReaderFindRequest& request, const std::vector<std::int64_t>& counts,
                               const ReaderFindMatch& match);
  // The chunk in the variant's script (the original when conversion gives nothing).
  static ReaderFindRequest::SharedText convert(const ReaderFindRequest::SharedText& chunk,
                                               ReaderFindTextVariant variant);

private:
  void startWorker(std::shared_ptr<const ReaderFindRequest> request, std::uint64_t generation);
  void finish(std::uint64_t generation, std::string query, ReaderFindOutcome outcome);
  void finishTally(std::uint64_t generation, ReaderFindTally tally);

  // The last counts, for the text they were counted in.
  struct CountsKey {
    std::string query;
    ReaderFindTextVariant variant = ReaderFindTextVariant::original;
    std::size_t chunkCount = 0;
    std::size_t textSize = 0;
    bool operator==(const CountsKey&) const = default;
  };
  static CountsKey countsKey(const ReaderFindRequest& request);
  CountsKey keptCountsKey;
  std::shared_ptr<const std::vector<std::int64_t>> keptCounts;

  bool searching = false;
  std::optional<ReaderFindResult> lastResult;
  std::uint64_t generation = 0;
  std::shared_ptr<std::atomic<bool>> cancelFlag;
  runtime::SourceHandle debounceTimer;
  runtime::LifetimeToken lifetime;
};

} // namespace reader
