/*
 * Checks the functions that turn page and window values into what the desktop toolbar shows: the
 * progress fraction, the speed label and the state of the buttons. The tests build no widgets;
 * they pass plain values and compare the results. The largest test runs a table of window and page
 * pairs through desktopToolbarState, then one further case for the speed, error and fraction
 * fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "chrome/toolbar/DesktopToolbarState.h"

namespace {

TEST(DesktopToolbarState, LoadingProgressIsClamped) {
  // NaN compares false with every number, so a clamp built from plain comparisons can let it
  // through. The table pins it to 0 and sends each infinity to the nearer end.
  const struct {
    double in, out;
  } cases[]{{0.5, 0.5},
            {1.7, 1},
            {-0.2, 0},
            {std::numeric_limits<double>::quiet_NaN(), 0},
            {std::numeric_limits<double>::infinity(), 1},
            {-std::numeric_limits<double>::infinity(), 0}};
  for (const auto& c : cases) EXPECT_EQ(clampedLoadingProgress(c.in), c.out) << c.in;
}

TEST(DesktopToolbarState, SpeedText) {
  EXPECT_EQ(desktopSpeedText(100), "1.00x");
  EXPECT_EQ(desktopSpeedText(250), "2.50x");
  EXPECT_EQ(desktopSpeedText(5), "0.05x");
}

TEST(DesktopToolbarState, ControlsFollowPageAndWindow) {
  // Values go in by position, so a reordered field in DesktopPageState would change what these
  // pages mean.
  const DesktopPageState loading{true, false, true, true, 0.4, false, true};
  const DesktopPageState noAddress{true, true, true, false, 0.4};
  // A load that failed before anything committed: nothing shown, but an address to try again.
  const DesktopPageState failedFirstLoad{true, false, false, false, 0, false, true};
  struct Case {
    const char* name;
    DesktopBrowserToolbarValues values;
    std::optional<DesktopPageState> page;
    bool back, forward, stop, reload, speed, bar;
  };
  DesktopBrowserToolbarValues web;
  web.isWebContentActive = true;
  DesktopBrowserToolbarValues home; // home page or bookshelf in front
  DesktopBrowserToolbarValues bookshelf;
  bookshelf.canLeaveWithBack = true;
  // The home and bookshelf values differ only in canLeaveWithBack, which is why back is expected
  // on the bookshelf even with a default page.
  const Case cases[]{
      {"loading page", web, loading, true, false, true, true, true, true},
      {"loading behind the home page", home, loading, false, false, false, false, false, false},
      {"bookshelf without history", bookshelf, DesktopPageState{}, true, false, false, false, false, false},
      {"tab without address", web, noAddress, true, true, false, false, false, false},
      {"failed first load", web, failedFirstLoad, true, false, false, true, false, false},
      {"no page", web, std::nullopt, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    const auto state = desktopToolbarState(c.values, c.page);
    EXPECT_EQ(state.backEnabled, c.back) << c.name;
    EXPECT_EQ(state.forwardEnabled, c.forward) << c.name;
    EXPECT_EQ(state.showsStop, c.stop) << c.name;
    EXPECT_EQ(state.reloadEnabled, c.reload) << c.name;
    EXPECT_EQ(state.speedEnabled, c.speed) << c.name;
    EXPECT_EQ(state.showsLoadingBar, c.bar) << c.name;
  }
  auto odd = web;
  odd.accelerationPercent = 250;
  odd.inputError = "Enter an address or search term.";
  const auto state = desktopToolbarState(odd, loading);
  EXPECT_FALSE(state.speedIsNormal);
  EXPECT_TRUE(state.showsError);
  EXPECT_DOUBLE_EQ(state.loadingFraction, 0.4);
}

} // namespace
