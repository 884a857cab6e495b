#pragma once
// Watches how long the main loop goes without answering: a 1 ms timer at
// default priority notes the longest time between two of its runs. Whatever
// blocks the loop (work in a handler, a long layout or redraw) shows as a gap.
#include <algorithm>

#include "benchsupport/BenchTiming.h"
#include "runtime/MainLoop.h"

namespace benchsupport {

class MainLoopGapProbe {
public:
  MainLoopGapProbe()
      : last(Clock::now()), tick(runtime::runEvery(std::chrono::milliseconds(1), [this] {
          const auto now = Clock::now();
          longest = std::max(longest, milliseconds(now - last));
          last = now;
          return true;
        })) {}
  MainLoopGapProbe(const MainLoopGapProbe&) = delete;
  MainLoopGapProbe& operator=(const MainLoopGapProbe&) = delete;

  // Forgets what was seen so far: the next gap is timed from now.
  void restart() {
    last = Clock::now();
    longest = 0;
  }
  // Milliseconds; the gap still open counts too.
  double longestGap() const { return std::max(longest, milliseconds(Clock::now() - last)); }

private:
  Clock::time_point last;
  double longest = 0;
  runtime::SourceHandle tick;
};

} // namespace benchsupport
