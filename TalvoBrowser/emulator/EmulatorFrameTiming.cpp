#include "emulator/EmulatorFrameTiming.h"

#include <algorithm>
#include <cmath>

namespace emulator {

double EmulatorFrameTiming::interval(double fps) {
  // NaN fails the comparison and takes the slow interval with the low rates.
  if (!(fps >= minimumCoreFps)) return slowCoreInterval;
  return 1 / std::min(fps, maximumTickRate);
}

double EmulatorFrameTiming::sleepAfter(double interval, double elapsed) {
  const double rest = interval - elapsed;
  return std::isnan(rest) ? minimumSleep : std::max(rest, minimumSleep);
}

} // namespace emulator
