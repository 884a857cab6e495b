#pragma once
// The frame loop's pace: the core's own rate held within 40 to 65 ticks per
// second, and when the tick after one is due.
namespace emulator {

struct EmulatorFrameTiming {
  // Cores below this rate (or reporting no usable rate) tick at slowCoreInterval.
  static constexpr double minimumCoreFps = 40;
  static constexpr double maximumTickRate = 65;
  static constexpr double slowCoreInterval = 0.025;
  // A loop this far behind or less (the six frames of sound the player keeps
  // queued, at 60 a second) makes up the ticks it missed, one after another;
  // further behind, it goes on from now. The sound follows the same bound: a
  // stream further behind its clock starts again at the clock's time.
  static constexpr double maximumCatchUp = 0.1;
  // A tick further behind than maximumCatchUp yields the main loop this long.
  static constexpr double minimumSleep = 0.001;

  // Seconds between ticks: 1 / min(fps, 65) for fps >= 40, else 0.025.
  static double interval(double fps);
  // The deadline of the tick after one due at `deadline` whose work ended at
  // `now`: one interval on, however late that tick started or ended (a main
  // loop busy drawing, a processor shared with other work), so lateness does
  // not add up and lower the rate, and a short stall costs the game no frames
  // and leaves its sound on time; once that deadline is more than maximumCatchUp
  // behind, minimumSleep from now, so a long stall is not made up with a
  // burst of frames.
  static double nextDeadline(double deadline, double interval, double now);
};

} // namespace emulator
