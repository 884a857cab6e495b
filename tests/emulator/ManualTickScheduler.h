#pragma once
// A tick scheduler the test drives: time stands still until a tick is fired,
// and firing moves the clock to that tick's deadline.
#include "emulator/EmulatorTickScheduler.h"

#include <functional>
#include <optional>
#include <vector>

namespace emulator {

class ManualTickScheduler final : public EmulatorTickScheduler {
public:
  // Shared with the test, which keeps a pointer after handing the scheduler over.
  struct Clock {
    double now = 100;
    std::optional<double> deadline;
    std::function<void()> pending;
    std::vector<double> deadlines; // every deadline asked for, in order
  };

  explicit ManualTickScheduler(Clock& clock) : clock(clock) {}
  double now() const override { return clock.now; }
  void scheduleAt(double deadline, std::function<void()> tick) override {
    clock.deadline = deadline;
    clock.pending = std::move(tick);
    clock.deadlines.push_back(deadline);
  }
  void cancel() override {
    clock.deadline.reset();
    clock.pending = nullptr;
  }

private:
  Clock& clock;
};

// Runs the pending tick at its deadline; false when none is pending.
inline bool fireTick(ManualTickScheduler::Clock& clock) {
  if (!clock.pending) return false;
  auto tick = std::move(clock.pending);
  clock.pending = nullptr;
  if (clock.deadline && *clock.deadline > clock.now) clock.now = *clock.deadline;
  clock.deadline.reset();
  tick();
  return true;
}

} // namespace emulator
