#include "emulator/EmulatorFrameTiming.h"

#include <algorithm>

namespace emulator {

double EmulatorFrameTiming::interval(double fps) {
  // NaN fails the comparison and takes the slow interval with the low rates.
  if (!(fps >= minimumCoreFps)) return slowCoreInterval;
  return 1 / std::min(fps, maximumTickRate);
}

double EmulatorFrameTiming::nextDeadline(double deadline, double interval, double now) {
  const double next = deadline + interval;
  // NaN fails the comparison and goes on from now.
  return next >= now - maximumCatchUp ? next : now + minimumSleep;
}

} // namespace emulator
