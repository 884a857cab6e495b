#pragma once
// The frame loop's pace: the core's own rate held within 40 to 65 ticks per
// second, and when the tick after one is due.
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
  // The deadline of the tick after one due at `deadline` whose work ended at
  // `now`: one interval on, however late that tick started (a main loop busy
  // drawing when it was due), so lateness does not add up and lower the rate;
  // never less than minimumSleep from now, so a tick more than an interval
  // behind is not caught up with a burst of frames.
  static double nextDeadline(double deadline, double interval, double now);
};

} // namespace emulator
