// The frame loop's pace and the main loop's tick scheduler.
#include <gtest/gtest.h>

#include "emulator/EmulatorFrameTiming.h"
#include "emulator/EmulatorTickScheduler.h"
#include "support/MainLoopWait.h"

#include <cmath>
#include <limits>

namespace emulator {
namespace {

using namespace std::chrono_literals;

TEST(EmulatorFrameTimingTest, IntervalFollowsTheCoreWithinFortyToSixtyFiveTicks) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double infinity = std::numeric_limits<double>::infinity();
  const struct {
    double fps;
    double interval;
  } cases[] = {
      {60, 1.0 / 60}, {50, 1.0 / 50}, {40, 0.025}, {65, 1.0 / 65}, {120, 1.0 / 65}, {infinity, 1.0 / 65},
      {39.9, 0.025},  {30, 0.025},    {0, 0.025},  {-60, 0.025},   {nan, 0.025},    {-infinity, 0.025},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(EmulatorFrameTiming::interval(c.fps), c.interval) << c.fps;
}

TEST(EmulatorFrameTimingTest, TheNextTickIsAnIntervalOnAndAShortStallIsMadeUp) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double deadline;
    double now;
    double next;
  } cases[] = {
      {1, 1.005, 1.02},  // on time
      {1, 1.012, 1.02},  // started late: the lateness is not added on
      {1, 1.0195, 1.02}, // ended just before the next deadline
      {1, 1.05, 1.02},   // a stall of a few ticks: the ticks missed run at once, one after another
      {1, 1.119, 1.02},  // just within the catch-up
      {1, 1.13, 1.131},  // further behind: not caught up, the loop goes on from now after a millisecond's rest
      {1, 1.5, 1.501},   {nan, 1.5, 1.501},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(EmulatorFrameTiming::nextDeadline(c.deadline, 0.02, c.now), c.next) << c.deadline << " " << c.now;
}

TEST(EmulatorTickSchedulerTest, RunsAtTheDeadlineAndNotAfterCancelOrReplacement) {
  auto scheduler = makeMainLoopTickScheduler();
  const double start = scheduler->now();
  double ranAt = 0;
  scheduler->scheduleAt(start + 0.03, [&] { ranAt = scheduler->now(); });
  TALVO_WAIT_UNTIL(ranAt > 0);
  constexpr double earliest = 0.0005 + 1e-6; // aimed half a millisecond early, against the poll's rounding up
  EXPECT_GE(ranAt, start + 0.03 - earliest);

  int replaced = 0, replacing = 0, cancelled = 0;
  scheduler->scheduleAt(scheduler->now() + 0.01, [&] { ++replaced; });
  scheduler->scheduleAt(scheduler->now() + 0.02, [&] { ++replacing; });
  TALVO_WAIT_UNTIL(replacing == 1);
  scheduler->scheduleAt(scheduler->now() + 0.01, [&] { ++cancelled; });
  scheduler->cancel();
  scheduler->scheduleAt(scheduler->now() - 1, [&] { ++replacing; }); // a passed deadline runs at once
  TALVO_WAIT_UNTIL(replacing == 2);
  scheduler->scheduleAt(scheduler->now() + 0.01, [&] { ++cancelled; });
  scheduler.reset();
  testsupport::spinFor(50ms);
  EXPECT_EQ(replaced, 0);
  EXPECT_EQ(cancelled, 0);
}

} // namespace
} // namespace emulator
