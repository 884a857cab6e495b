// When the main loop's wait for a frame spins: frames asked for back to back,
// never the game player's paced frames.
#include <gtest/gtest.h>

#include "emulator/EmulatorFrameSpin.h"
#include "emulator/EmulatorFrameTiming.h"

#include <cmath>
#include <vector>

namespace emulator {
namespace {

using namespace std::chrono_literals;

// Each frame's spin window, frames asked for `gaps[i]` µs after the one before was delivered.
std::vector<EmulatorFrameSpin::Microseconds> windowsFor(const std::vector<std::int64_t>& gaps) {
  constexpr std::int64_t frameLength = 300;
  EmulatorFrameSpin spin;
  std::int64_t now = 1'000'000;
  std::vector<EmulatorFrameSpin::Microseconds> windows{spin.asked(now)};
  for (const std::int64_t gap : gaps) {
    now += frameLength;
    spin.delivered(now);
    now += gap;
    windows.push_back(spin.asked(now));
  }
  return windows;
}

// The player's gaps: what each tick sleeps after its frame, its scheduler half a millisecond early.
std::int64_t playerGap(double fps, double frameSeconds) {
  const double sleep = EmulatorFrameTiming::sleepAfter(EmulatorFrameTiming::interval(fps), frameSeconds);
  return static_cast<std::int64_t>(std::floor((sleep - 0.0005) * 1e6));
}

TEST(EmulatorFrameSpinTest, ThePlayersPacedFramesNeverSpin) {
  // The consoles' rates, and frames from quick to far over their interval (the shortest sleep).
  for (const double fps : {60.0988, 59.7275, 50.007, 75.0, 30.0})
    for (const double frameSeconds : {0.0003, 0.005, 0.016, 0.05}) {
      const std::vector<std::int64_t> gaps(20, playerGap(fps, frameSeconds));
      for (const auto window : windowsFor(gaps)) EXPECT_EQ(window, 0us) << fps << " fps, frame " << frameSeconds;
    }
}

TEST(EmulatorFrameSpinTest, FramesBackToBackSpinABoundedWindowThatPacedFramesTakeAway) {
  const auto backToBack = windowsFor({2, 15, 40, 150});
  EXPECT_EQ(backToBack.front(), 0us) << "nothing delivered before the first frame";
  for (std::size_t i = 1; i < backToBack.size(); ++i) {
    EXPECT_GT(backToBack[i], 0us);
    EXPECT_LE(backToBack[i], 1ms);
  }
  const auto thenPaced = windowsFor({5, 5, 16'000, 16'000, 16'000, 16'000, 16'000});
  EXPECT_EQ(thenPaced.back(), 0us);
  for (std::size_t i = 3; i < thenPaced.size(); ++i) EXPECT_LT(thenPaced[i], thenPaced[i - 1] + 1us);
}

} // namespace
} // namespace emulator
