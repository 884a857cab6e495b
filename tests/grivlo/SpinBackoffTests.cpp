// The spin window before the browser or a helper sleeps on the other: whole
// while arrivals come back to back, shrinking to nothing once they come paced.
#include <gtest/gtest.h>

#include "grivlo/SpinBackoff.h"

#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

using grivlo::SpinBackoff;
using namespace std::chrono_literals;

constexpr SpinBackoff::Microseconds longest = 400us;
constexpr SpinBackoff::Microseconds quickGap = 100us;
constexpr SpinBackoff::Microseconds paced = 16'667us;

std::vector<SpinBackoff::Microseconds> windowsAfter(std::vector<SpinBackoff::Microseconds> gaps) {
  SpinBackoff backoff(longest, quickGap);
  std::vector<SpinBackoff::Microseconds> windows;
  for (const auto gap : gaps) {
    backoff.arrived(gap);
    windows.push_back(backoff.window());
  }
  return windows;
}

TEST(SpinBackoffTest, SpinsOnlyWhileArrivalsComeBackToBack) {
  using W = std::vector<SpinBackoff::Microseconds>;
  const struct {
    const char* name;
    W gaps;
    W windows;
  } cases[] = {
      {"paced from the start never spins", {paced, paced, paced, 1ms, 101us}, {0us, 0us, 0us, 0us, 0us}},
      {"back to back spins the whole window", {0us, 30us, 100us}, {longest, longest, longest}},
      {"paced after back to back halves it to nothing",
       {10us, paced, paced, paced, paced, paced},
       {longest, 200us, 100us, 50us, 0us, 0us}},
      {"one quick gap brings it back", {paced, paced, 20us, paced}, {0us, 0us, longest, 200us}},
  };
  for (const auto& c : cases) EXPECT_EQ(windowsAfter(c.gaps), c.windows) << c.name;
}

TEST(SpinBackoffTest, SpinUntilReadableSeesWhatIsThereAndGivesUpOnNothing) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  EXPECT_FALSE(grivlo::spinUntilReadable(pair[0], 0us));
  EXPECT_FALSE(grivlo::spinUntilReadable(pair[0], 200us));
  ASSERT_EQ(::write(pair[1], "c", 1), 1);
  EXPECT_TRUE(grivlo::spinUntilReadable(pair[0], 200us));
  ::close(pair[1]);
  char byte;
  ASSERT_EQ(::read(pair[0], &byte, 1), 1);
  EXPECT_TRUE(grivlo::spinUntilReadable(pair[0], 200us)) << "a hang-up ends the spin too";
  ::close(pair[0]);
}

} // namespace
