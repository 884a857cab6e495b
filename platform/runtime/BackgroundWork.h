#pragma once
// Runs blocking work (file copies, parsing, hashing) on a worker thread and
// delivers its result on the main loop. Cancelled work delivers nothing; the
// work itself may check the token to stop early. The work must not touch GTK
// and must not throw. Quitting waits for it (endBackgroundWork): work whose
// owner went (and cancelled its token) before it started is skipped, the rest
// runs to its end, so a write handed over is never cut off.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "runtime/Cancellable.h"

namespace runtime {

namespace detail {
// Runs `work` on GIO's worker pool, then `deliver` on the caller's main context
// unless the token was cancelled by then.
void runOnWorker(std::function<void()> work, std::function<void()> deliver, const Cancellable& cancellable);
} // namespace detail

template <typename Work, typename Done>
void runInBackground(Work work, Done done, Cancellable cancellable = {}) {
  using Result = std::invoke_result_t<Work&>;
  if constexpr (std::is_void_v<Result>) {
    detail::runOnWorker(std::move(work), std::move(done), cancellable);
  } else {
    auto result = std::make_shared<std::optional<Result>>();
    detail::runOnWorker([result, work = std::move(work)]() mutable { result->emplace(work()); },
                        [result, done = std::move(done)]() mutable {
                          if (*result) done(std::move(**result));
                        },
                        cancellable);
  }
}

// At the end of main, once the windows and their models are gone: waits for
// every step handed to the pool, and ends the program's own threads
// (endBackgroundThreads), until neither has work left. Work handed over
// afterwards runs as before. Main thread.
void endBackgroundWork();

// Steps handed to the pool that have not ended on their worker yet.
std::size_t unfinishedBackgroundWork();

} // namespace runtime
