#pragma once
// Repeating timers for turbo buttons on the web road. The main loop runs them
// in the program; tests put a scheduler in its place that fires by hand.
#include <chrono>
#include <functional>
#include <memory>

// A running timer; destroying it cancels it.
class VirtualControllerTurboTimer {
public:
  virtual ~VirtualControllerTurboTimer() = default;
};

class VirtualControllerTurboScheduler {
public:
  virtual ~VirtualControllerTurboScheduler() = default;
  // Calls `step` every interval until it returns false or the timer goes.
  virtual std::unique_ptr<VirtualControllerTurboTimer> repeat(std::chrono::nanoseconds interval,
                                                              std::function<bool()> step) = 0;

  // The main loop's scheduler (millisecond resolution).
  static std::shared_ptr<VirtualControllerTurboScheduler> mainLoop();
};
