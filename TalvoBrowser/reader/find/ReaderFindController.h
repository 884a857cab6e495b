#pragma once
// Searches one book for the next or previous occurrence of a query. Each
// search runs on a worker thread over the request's copies and looks at the
// cancel flag between chunks; its result comes back through the main loop
// with its generation, and only the newest search publishes. A query being
// typed waits 240 ms first (a main-loop timer), so only the last keystroke of
// a burst searches. The search never wraps around either end of the book.
// Chunks the worker had to convert are handed back on the main loop, for the
// screen's conversion cache. Main thread, except findMatch.
#include <sigc++/signal.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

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
  static std::optional<ReaderFindMatch> findMatch(const ReaderFindRequest& request,
                                                  const std::atomic<bool>& cancelled = std::atomic<bool>{false},
                                                  const ConvertedChunk& converted = {});
  // The chunk in the variant's script (the original when conversion gives nothing).
  static ReaderFindRequest::SharedText convert(const ReaderFindRequest::SharedText& chunk,
                                               ReaderFindTextVariant variant);

private:
  void startWorker(std::shared_ptr<const ReaderFindRequest> request, std::uint64_t generation);
  void finish(std::uint64_t generation, std::string query, std::optional<ReaderFindMatch> match);

  bool searching = false;
  std::optional<ReaderFindResult> lastResult;
  std::uint64_t generation = 0;
  std::shared_ptr<std::atomic<bool>> cancelFlag;
  runtime::SourceHandle debounceTimer;
  runtime::LifetimeToken lifetime;
};

} // namespace reader
