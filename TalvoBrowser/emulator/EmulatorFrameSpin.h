#pragma once
// Whether the main loop's wait for a frame's answer spins on the helper's
// socket before the loop sleeps: only while frames are asked for back to back,
// each as soon as the one before was delivered (grivlo::SpinBackoff). The game
// player's loop sleeps at least EmulatorFrameTiming::minimumSleep between a
// frame and the next, give or take its scheduler's half millisecond, so its
// frames never spin.
#include "grivlo/SpinBackoff.h"

#include <cstdint>
#include <optional>

namespace emulator {

class EmulatorFrameSpin {
public:
  using Microseconds = grivlo::SpinBackoff::Microseconds;
  // The answer comes once the core has run its frame: a few hundred µs for
  // the consoles here; a longer frame is slept for after the spin.
  static constexpr Microseconds longest{1000};
  // A frame asked for within this of the one before being delivered follows it back to back.
  static constexpr Microseconds quickGap{200};

  // A frame is asked for at `now` (monotonic µs): how long the wait for its answer may spin.
  Microseconds asked(std::int64_t now);
  // A frame was delivered to whoever asked for it at `now`.
  void delivered(std::int64_t now) { lastDelivered = now; }

private:
  grivlo::SpinBackoff backoff{longest, quickGap};
  std::optional<std::int64_t> lastDelivered;
};

} // namespace emulator
