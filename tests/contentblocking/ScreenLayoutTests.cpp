// The ad-block screen's sizes, text sizes, toast expiry and failure news as
// plain functions.
#include <gtest/gtest.h>

#include "contentblocking/AdBlockScreenLayout.h"

namespace {

// The width is the window's less 32, at most 760: 500 gives 468, 791 gives 759 and 792 gives 760.
// The height is also the window's less 32, and 900 still gives 868. Neither goes below 0, as the
// 20 wide and 10 high windows show.
TEST(AdBlockScreenLayout, PanelFollowsTheWindowWithinItsLimits) {
  struct Case {
    int width, height;
    AdBlockPanelSize expected;
  } cases[] = {
      {1000, 700, {760, 668}}, {500, 400, {468, 368}}, {792, 100, {760, 68}}, {791, 33, {759, 1}},
      {32, 32, {0, 0}},        {20, 900, {0, 868}},    {900, 10, {760, 0}},   {0, 0, {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(adBlockPanelSize(c.width, c.height), c.expected) << c.width << "x" << c.height;
}

// The height is 2.2 times the title size, with 74 as the floor. 33.6 makes 73.92 and is raised to
// 74, while 40 makes 88.
TEST(AdBlockScreenLayout, HeaderGrowsOnlyPastTheMinimum) {
  struct Case {
    double title, expected;
  } cases[] = {{19, 74}, {12, 74}, {33.6, 74}, {40, 88}, {50, 110}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(adBlockHeaderHeight(c.title), c.expected) << c.title;
}

TEST(AdBlockScreenLayout, TextSizesFollowTheDesktopScale) {
  EXPECT_EQ(AdBlockFontSizes::scaled(1.0), (AdBlockFontSizes{19, 15, 12, 17, 18}));
  EXPECT_EQ(AdBlockFontSizes::scaled(2.0), (AdBlockFontSizes{38, 30, 24, 34, 36}));
  // An unknown scale is the standard one.
  EXPECT_EQ(AdBlockFontSizes::scaled(0), AdBlockFontSizes::scaled(1.0));
  EXPECT_EQ(AdBlockFontSizes::scaled(-3), AdBlockFontSizes::scaled(1.0));
}

// Replays toasts shown at given times (ms); each expires 2 s after its own
// showing. What is shown at `at`?
std::optional<std::string> toastAt(const std::vector<std::pair<int, std::string>>& shows, int at) {
  struct Event {
    int time;
    bool expiry;
    std::string text;
  };
  std::vector<Event> events;
  const int duration = static_cast<int>(adBlockToastDuration.count());
  for (const auto& [time, text] : shows) {
    events.push_back({time, false, text});
    events.push_back({time + duration, true, text});
  }
  // A stable sort matters when times are equal: a toast due to go at 2000 was queued before one
  // shown at 2000, so the old one is cleared first and the new one stays.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
  std::optional<std::string> shown;
  for (const auto& event : events) {
    // An event at exactly the asked time still counts, so at 1000 the second toast is already
    // shown and at 3000 it is already gone.
    if (event.time > at) break;
    // An expiry carries the text it was set for. At 2000 the expiry of "first" finds "second" and
    // leaves it; with the same text twice it can't tell the two showings apart and clears it.
    shown = event.expiry ? adBlockToastAfterExpiry(shown, event.text) : std::optional(event.text);
  }
  return shown;
}

TEST(AdBlockScreenLayout, ANewerToastKeepsItsOwnTwoSeconds) {
  const std::vector<std::pair<int, std::string>> twoTexts{{0, "first"}, {1000, "second"}};
  const std::vector<std::pair<int, std::string>> sameTwice{{0, "same"}, {1000, "same"}};
  struct Case {
    const std::vector<std::pair<int, std::string>>& shows;
    int at;
    std::optional<std::string> expected;
  } cases[] = {
      {twoTexts, 500, "first"},
      {twoTexts, 1000, "second"},
      {twoTexts, 2500, "second"},
      {twoTexts, 2999, "second"},
      {twoTexts, 3000, std::nullopt},
      // The same text twice goes 2 s after its first showing.
      {sameTwice, 1999, "same"},
      {sameTwice, 2000, std::nullopt},
      {sameTwice, 2500, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(toastAt(c.shows, c.at), c.expected) << c.at;
}

AdBlockSubscription subscription(const std::string& id, std::optional<std::string> error) {
  AdBlockSubscription s;
  s.id = id;
  s.lastError = std::move(error);
  return s;
}

// Failures are compared per list and not by their number: in the last case there is one failure
// before and one after, yet b has only now failed, so it is news.
TEST(AdBlockScreenLayout, OnlyANewFailureIsNews) {
  using List = std::vector<AdBlockSubscription>;
  const auto ok = [](const std::string& id) { return subscription(id, std::nullopt); };
  const auto failed = [](const std::string& id) { return subscription(id, "network"); };
  struct Case {
    List previous, next;
    bool expected;
  } cases[] = {
      {{ok("a"), ok("b")}, {failed("a"), ok("b")}, true},
      {{ok("a"), ok("b")}, {failed("a"), failed("b")}, true},
      {{failed("a")}, {subscription("a", "timed out")}, false}, // failing again
      {{failed("a"), ok("b")}, {failed("a"), ok("b")}, false},
      {{failed("a")}, {ok("a")}, false},
      {{}, {failed("new")}, true}, // a list added and failed at once
      {{failed("a"), ok("b")}, {ok("a"), failed("b")}, true},
  };
  // The cases have no names, so the index tells which one failed.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(hasNewlyFailedSubscription(cases[i].previous, cases[i].next), cases[i].expected) << i;
}

} // namespace
