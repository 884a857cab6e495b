#include "emulator/EmulatorTickScheduler.h"

#include "runtime/MainLoop.h"

#include <glib.h>

#include <cmath>
#include <cstdint>

namespace emulator {
namespace {

constexpr double microsecondsPerSecond = 1e6;
// The main loop's poll waits whole milliseconds and rounds a wait up, so a
// tick aimed at its deadline starts up to 1 ms late; aiming half a millisecond
// early centres the start on the deadline.
constexpr std::int64_t pollRoundingCompensation = 500;

class MainLoopTickScheduler final : public EmulatorTickScheduler {
public:
  double now() const override { return double(g_get_monotonic_time()) / microsecondsPerSecond; }

  void scheduleAt(double deadline, std::function<void()> tick) override {
    // A ready time on the monotonic clock, not a delay rounded to milliseconds:
    // ticks start within the main loop's wake-up latency of their deadline.
    const auto readyTime = std::int64_t(std::ceil(deadline * microsecondsPerSecond)) - pollRoundingCompensation;
    pending = runtime::runAtMonotonicTime(readyTime, std::move(tick));
  }

  void cancel() override { pending.cancel(); }

private:
  runtime::SourceHandle pending;
};

} // namespace

std::unique_ptr<EmulatorTickScheduler> makeMainLoopTickScheduler() { return std::make_unique<MainLoopTickScheduler>(); }

} // namespace emulator
