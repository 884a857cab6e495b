/*
 * Checks the pure functions behind the toolbar: which chrome a width gets, how wide the slots are,
 * and what the capsule, loading line, tab counter and clock show. Nothing here needs a window,
 * since inputs go in as plain values and results are compared exactly. Limits are tested on both
 * sides, and broken input such as not-a-number or negative values must still give a usable result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "chrome/addresstoolbar/AddressToolbarLayout.h"
#include "chrome/addresstoolbar/ToolbarClockText.h"

namespace {

using A = TalvoToolbarAction;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(ToolbarLayout, TouchBelowSevenHundredDesktopFrom) {
  const struct {
    int width;
    BrowserChromeLayout layout;
  } cases[] = {{0, BrowserChromeLayout::touch},
               {384, BrowserChromeLayout::touch},
               {699, BrowserChromeLayout::touch},
               {700, BrowserChromeLayout::desktop},
               {1280, BrowserChromeLayout::desktop}};
  for (const auto& c : cases) EXPECT_EQ(browserChromeLayout(c.width), c.layout) << c.width;
}

TEST(ToolbarLayout, RowWidthsFollowTheFitTest) {
  const TalvoToolbarActionList defaults{A::address, A::downloads, A::tabs, A::more};
  EXPECT_FALSE(toolbarActionsOverflow(defaults, 384));
  // Three other slots take 48 each, so the address gets 384 - 144 = 240.
  EXPECT_EQ(addressSlotWidth(defaults, 384), 240);
  EXPECT_EQ(toolbarSlotWidth(A::more, defaults, 384), 46);

  // Sum equal to the width fits, one point more scrolls.
  EXPECT_FALSE(toolbarActionsOverflow(defaults, 244));
  // The address counts with its minimum of 100 in the fit test: 100 + 3 × 48 = 244, so 243 is too
  // narrow.
  EXPECT_TRUE(toolbarActionsOverflow(defaults, 243));
  EXPECT_EQ(addressSlotWidth(defaults, 200), 100);
  // A width that is not a number falls back to the minimum instead of spreading into the layout.
  EXPECT_EQ(addressSlotWidth(defaults, notANumber), 100);

  const TalvoToolbarActionList spaced{A::spacer1, A::tabs, A::spacer2, A::more};
  // Two spacers share what tabs and more leave: (300 - 2 × 48) / 2 = 102. With an address in the
  // list a spacer stays at 46, and without any spacer the answer is 0.
  EXPECT_EQ(toolbarSpacerWidth(spaced, 300), 102);
  EXPECT_EQ(toolbarSpacerWidth({A::address, A::spacer1, A::more}, 300), 46);
  EXPECT_EQ(toolbarSpacerWidth({A::tabs, A::more}, 300), 0);
  const TalvoToolbarActionList crowded{A::spacer1, A::back,   A::forward,  A::home, A::refresh,
                                       A::spacer2, A::newTab, A::closeTab, A::tabs, A::more};
  // Eight ordinary slots need 384 of 300, so nothing is left to share and the spacers shrink to
  // their minimum. The overflow test still counts them at 46.
  EXPECT_EQ(toolbarSpacerWidth(crowded, 300), 2.5);
  EXPECT_TRUE(toolbarActionsOverflow(crowded, 300)); // 2 × 46 + 8 × 48 = 476
  EXPECT_EQ(toolbarSpacerWidth(spaced, notANumber), 2.5);
  EXPECT_EQ(toolbarSlotWidth(A::time, {A::time, A::more}, 300), 55);
}

TEST(ToolbarLayout, LoadingLineStaysWithinFourAndNinetyNinePercent) {
  const struct {
    double progress;
    double fraction;
  } cases[] = {{0.5, 0.5}, {1.0, 0.99}, {7.0, 0.99}, {0, 0.04}, {-3, 0.04}, {notANumber, 0.04}, {0.04, 0.04}};
  // Values outside the range are pulled to its nearer end, and not-a-number counts as no progress,
  // giving 0.04.
  for (const auto& c : cases) EXPECT_EQ(addressToolbarProgressFraction(c.progress), c.fraction) << c.progress;
}

TEST(ToolbarLayout, CapsuleDisplayText) {
  const struct {
    std::string address;
    std::string shown;
  } cases[] = {
      {"https://example.com/", "example.com"},
      {"http://example.com/a/b/", "example.com/a/b"},
      {"HTTPS://example.com/", "HTTPS://example.com"},
      {"https://http://example.com", "example.com"},
      {"https://example.com//", "example.com/"},
      {"  about:talvo-home/  ", ""},
      {"ABOUT:TALVO-HOME-SHORTCUTS", ""},
      {"about:talvo-home-bookshelf", ""},
      {"about:blank", "about:blank"},
      {"https://a.example.com:8443/p?q=1", "a.example.com:8443/p?q=1"},
  };
  // Lowercase schemes are removed, even two in a row, but an uppercase HTTPS stays. Just one
  // trailing slash goes, so "example.com//" keeps one. The home addresses are matched after
  // trimming and without regard to case, and show as empty.
  for (const auto& c : cases) EXPECT_EQ(addressDisplayText(c.address), c.shown) << c.address;
  // The padlock is for https only.
  EXPECT_TRUE(addressShowsSecureIcon("https://example.com"));
  EXPECT_FALSE(addressShowsSecureIcon("http://example.com"));
  EXPECT_FALSE(addressShowsSecureIcon(""));
}

TEST(ToolbarLayout, TabCountText) {
  const struct {
    std::int64_t count;
    ToolbarTabCountText text;
  } cases[] = {{0, {"0", false}},  {9, {"9", false}},   {10, {"10", true}},
               {99, {"99", true}}, {150, {"99", true}}, {-3, {"0", false}}};
  // The flag marks a two-digit text, from 10 on. Counts above 99 show as 99 and negative ones as
  // 0.
  for (const auto& c : cases) EXPECT_EQ(toolbarTabCountText(c.count), c.text) << c.count;
}

TEST(ToolbarLayout, EnablingOnTheHomePageWithoutAddressAndDuringReaderChanges) {
  const ToolbarEnablingState home{.isInternalHomePage = true, .hasPageURL = false};
  int disabledOnHome = 0;
  for (const auto action : allTalvoToolbarActions())
    if (!isToolbarActionEnabled(action, home)) ++disabledOnHome;
  // This pins the whole table: 30 of the 51 actions are off and 21 stay on, so adding an action or
  // changing a rule can shift the number.
  EXPECT_EQ(disabledOnHome, 30);
  for (const auto action : {A::back, A::bookmarks, A::downloads, A::tabs, A::home, A::newTab, A::more})
    EXPECT_TRUE(isToolbarActionEnabled(action, home)) << toRaw(action);

  // Forward outside the home page follows the history alone.
  EXPECT_TRUE(isToolbarActionEnabled(A::forward, {.hasPageURL = false, .canGoForward = true}));
  EXPECT_FALSE(isToolbarActionEnabled(A::forward, {.hasPageURL = true, .canGoForward = false}));
  const ToolbarEnablingState page{.hasPageURL = true};
  EXPECT_FALSE(isToolbarActionEnabled(A::savePage, {.hasPageURL = true, .isSavingPage = true}));
  EXPECT_FALSE(isToolbarActionEnabled(A::pageUp, {.hasPageURL = false}));
  // While the reader mode is changing, its two switches are locked, but unrelated page actions
  // such as font keep working.
  auto transitioning = page;
  transitioning.isReaderModeTransitioning = true;
  EXPECT_FALSE(isToolbarActionEnabled(A::readerMode, transitioning));
  EXPECT_FALSE(isToolbarActionEnabled(A::verticalLayout, transitioning));
  EXPECT_TRUE(isToolbarActionEnabled(A::font, transitioning));

  const struct {
    std::int64_t scale;
    bool decrease, increase;
  } fonts[] = {{50, false, true}, {300, true, false}, {60, true, true}};
  // 50 and 300 are the ends of the scale: at an end the button leading further out is off and the
  // other stays on.
  for (const auto& f : fonts) {
    auto state = page;
    state.webFontScale = f.scale;
    EXPECT_EQ(isToolbarActionEnabled(A::decreaseFont, state), f.decrease) << f.scale;
    EXPECT_EQ(isToolbarActionEnabled(A::increaseFont, state), f.increase) << f.scale;
  }
}

TEST(ToolbarLayout, ClockIsTwentyFourHourInEveryLocale) {
  // 2026-01-01 09:05 and 21:05 UTC.
  const double morning = 1767258300, evening = morning + 12 * 3600;
  // The usual English format would write 9:05 AM, so the hour format must not come from the
  // locale.
  for (const char* locale : {"en_US", "de_DE", "zh_CN"}) {
    EXPECT_EQ(toolbarClockText(morning, locale, "UTC"), "09:05") << locale;
    EXPECT_EQ(toolbarClockText(evening, locale, "UTC"), "21:05") << locale;
  }
  // Shanghai is eight hours ahead of UTC: 09:05 becomes 17:05.
  EXPECT_EQ(toolbarClockText(morning, "en_US", "Asia/Shanghai"), "17:05");
}
