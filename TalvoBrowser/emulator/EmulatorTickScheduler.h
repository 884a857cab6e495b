#pragma once
// When the frame loop's next tick runs. The session takes one through a seam,
// so its loop, slots and report are tested without waiting; the program's own
// scheduler wakes the main loop at a deadline on the monotonic clock.
#include <functional>
#include <memory>

namespace emulator {

class EmulatorTickScheduler {
public:
  virtual ~EmulatorTickScheduler() = default;
  // Seconds on a monotonic clock (uptime, never wall-clock time).
  virtual double now() const = 0;
  // Runs `tick` once on the main loop when now() reaches `deadline` (the main
  // loop's scheduler within half a millisecond either side); replaces a tick
  // still pending. Nothing runs once the scheduler is gone.
  virtual void scheduleAt(double deadline, std::function<void()> tick) = 0;
  virtual void cancel() = 0;
};

// The main loop's scheduler over the monotonic clock.
std::unique_ptr<EmulatorTickScheduler> makeMainLoopTickScheduler();

} // namespace emulator
