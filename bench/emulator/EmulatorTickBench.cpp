// How far each frame-loop tick starts from its deadline over 600 frames at
// 60 fps: the session's scheduler (a ready time on the monotonic clock)
// against a plain 16 ms repeating timeout, in the same run (goal: p95 under 1 ms).
// The timeout's own period is whole milliseconds, so it cannot keep 60 fps at all.
#include "benchsupport/BenchTiming.h"
#include "emulator/EmulatorFrameTiming.h"
#include "emulator/EmulatorTickScheduler.h"
#include "runtime/MainLoop.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace emulator;

namespace {

constexpr int kTicks = 600;
constexpr double kFps = 60;
constexpr double kGoalMilliseconds = 1;
constexpr std::chrono::milliseconds kPlainTimeout{16};

using benchsupport::percentile;

double monotonicSeconds() { return double(g_get_monotonic_time()) / 1e6; }

// Each tick's start against its own deadline, either side, in ms. The next deadline is set
// as the frame loop sets it: an interval after the one before.
std::vector<double> schedulerDeviations() {
  auto scheduler = makeMainLoopTickScheduler();
  const double interval = EmulatorFrameTiming::interval(kFps);
  std::vector<double> deviations;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  double deadline = scheduler->now() + interval;
  std::function<void()> tick = [&] {
    const double start = scheduler->now();
    deviations.push_back(std::abs(start - deadline) * 1e3);
    if (deviations.size() == kTicks) {
      g_main_loop_quit(loop);
      return;
    }
    deadline = EmulatorFrameTiming::nextDeadline(deadline, interval, scheduler->now());
    scheduler->scheduleAt(deadline, tick);
  };
  scheduler->scheduleAt(deadline, tick);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return deviations;
}

// A repeating 16 ms timeout, each tick against the previous one plus 16 ms.
std::vector<double> plainTimeoutDeviations() {
  std::vector<double> deviations;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  const double period = std::chrono::duration<double>(kPlainTimeout).count();
  double deadline = monotonicSeconds() + period;
  auto ticks = runtime::runEvery(kPlainTimeout, [&] {
    const double start = monotonicSeconds();
    deviations.push_back(std::abs(start - deadline) * 1e3);
    deadline = start + period;
    if (deviations.size() < kTicks) return true;
    g_main_loop_quit(loop);
    return false;
  });
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return deviations;
}

} // namespace

int main() {
  const auto scheduled = schedulerDeviations();
  const auto plain = plainTimeoutDeviations();
  const double p95 = percentile(scheduled, 0.95);
  std::printf("tick start deviation over %d ticks at %.0f fps:\n"
              "  monotonic ready time: median %.3f ms, p95 %.3f ms, max %.3f ms (goal p95 under %.0f ms) %s\n"
              "  16 ms timeout:        median %.3f ms, p95 %.3f ms, max %.3f ms\n",
              kTicks, kFps, percentile(scheduled, 0.5), p95, *std::max_element(scheduled.begin(), scheduled.end()),
              kGoalMilliseconds, p95 < kGoalMilliseconds ? "[ok]" : "[MISSED]", percentile(plain, 0.5),
              percentile(plain, 0.95), *std::max_element(plain.begin(), plain.end()));
  return 0;
}
