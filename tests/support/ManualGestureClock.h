#pragma once
// A GestureClock the test drives: time stands still until the test moves it
// on, and moving it runs the timers that fall due, in the order they fall due.
// Cancelling has no hold on these timers: the views guard their callbacks.
#include <algorithm>
#include <functional>
#include <vector>

#include "app/compat/GestureClock.h"

namespace testsupport {

class ManualGestureClock {
public:
  double now = 100;

  GestureClock clock() {
    return {[this] { return now; },
            [this](std::chrono::milliseconds delay, std::function<void()> callback) {
              timers.push_back({now + delay.count() / 1000.0, std::move(callback)});
              return runtime::SourceHandle();
            }};
  }

  // Moves the clock on by the seconds, running each timer due by then.
  void advance(double seconds) {
    const double until = now + seconds;
    for (;;) {
      auto next =
          std::min_element(timers.begin(), timers.end(), [](const Timer& a, const Timer& b) { return a.at < b.at; });
      if (next == timers.end() || next->at > until) break;
      Timer due = std::move(*next);
      timers.erase(next);
      now = std::max(now, due.at);
      due.run();
    }
    now = until;
  }

  std::size_t pendingTimers() const { return timers.size(); }

private:
  struct Timer {
    double at;
    std::function<void()> run;
  };
  std::vector<Timer> timers;
};

} // namespace testsupport
