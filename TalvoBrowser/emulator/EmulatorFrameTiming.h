#pragma once
// The frame loop's pace: the core's own rate held within 40 to 65 ticks per
// second, and what a tick sleeps once its work is done.
namespace emulator {

struct EmulatorFrameTiming {
  // Cores below this rate (or reporting no usable rate) tick at slowCoreInterval.
  static constexpr double minimumCoreFps = 40;
  static constexpr double maximumTickRate = 65;
  static constexpr double slowCoreInterval = 0.025;
  // Even a tick that overran its interval yields the main loop this long.
  static constexpr double minimumSleep = 0.001;

  // Seconds between ticks: 1 / min(fps, 65) for fps >= 40, else 0.025.
  static double interval(double fps);
  // Seconds to sleep after a tick that took `elapsed` seconds: the rest of
  // the interval, never less than minimumSleep; a slow frame is not caught up.
  static double sleepAfter(double interval, double elapsed);
};

} // namespace emulator
