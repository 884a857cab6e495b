#pragma once
// The delays of read-aloud (restart polls, the one-second releases, the sleep
// timer) go through this, so tests can move time forward themselves.
#include <chrono>
#include <functional>
#include <memory>

namespace readaloud {

class SpeechScheduler {
public:
  // Cancels its action when it goes.
  class Timer {
  public:
    virtual ~Timer() = default;
  };

  virtual ~SpeechScheduler() = default;
  // Runs the action once after the delay on the main thread, unless the timer went first.
  [[nodiscard]] virtual std::unique_ptr<Timer> runAfter(std::chrono::milliseconds delay,
                                                        std::function<void()> action) = 0;
};

// Timers on the GLib main loop.
std::shared_ptr<SpeechScheduler> mainLoopSpeechScheduler();

} // namespace readaloud
