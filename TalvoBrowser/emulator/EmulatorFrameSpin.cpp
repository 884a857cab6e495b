/*
 * Measures the gap from a delivery to the next request and returns how long to spin; exchange
 * empties lastDelivered, so one delivery is not measured twice.
 */
#include "emulator/EmulatorFrameSpin.h"

#include "emulator/EmulatorFrameTiming.h"

#include <utility>

namespace emulator {

static_assert(EmulatorFrameSpin::quickGap.count() < EmulatorFrameTiming::minimumSleep * 1e6 / 2,
              "the player's shortest sleep, half a millisecond early, is never back to back");

EmulatorFrameSpin::Microseconds EmulatorFrameSpin::asked(std::int64_t now) {
  if (lastDelivered) backoff.arrived(Microseconds(now - *std::exchange(lastDelivered, std::nullopt)));
  return backoff.window();
}

} // namespace emulator
