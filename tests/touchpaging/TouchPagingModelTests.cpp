/*
 * Checks the logic of touch paging without a window or a page: layout names, the regions a layout
 * cuts from an area, the course of a single press and the stored settings. Regions and directions
 * depend only on the layout, the size and the point passed in, so tables of cases cover them. A
 * press keeps state between calls and is driven by scripted steps that start with begin. The
 * settings test alone touches shared state, the standard defaults, and therefore resets them at
 * both ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/UserDefaults.h"
#include "support/TempTalvoHome.h"
#include "web/touchpaging/WebTouchPagingPress.h"
#include "web/touchpaging/WebTouchPagingRegion.h"
#include "web/touchpaging/WebTouchPagingSettings.h"

namespace {

using Mode = WebTouchPagingMode;
using Direction = WebTouchPagingDirection;
using Rect = WebTouchPagingRect;

// Expected names are matched by index, so a new layout must be added here at the same place as in
// the list. The raw names are also what the settings store: after a rename, a stored old name
// would no longer be recognised and would fall back to the default layout.
TEST(WebTouchPagingMode, RawValuesAreExactAndInDeclarationOrder) {
  const std::vector<std::string> expected{"left", "middleLeftRight", "right", "bottomLeftRight", "long", "ebook"};
  ASSERT_EQ(allWebTouchPagingModes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(toRaw(allWebTouchPagingModes[i]), expected[i]);
    EXPECT_EQ(webTouchPagingModeFromRaw(expected[i]), allWebTouchPagingModes[i]);
    EXPECT_EQ(titleKey(allWebTouchPagingModes[i]), "touchPaging.mode." + expected[i]);
  }
  // Matching is exact: other case, a leading space, an empty string and a number used as an index
  // are all refused.
  for (const char* unknown : {"Left", "bottom", "", "EBOOK", " left", "3"})
    EXPECT_FALSE(webTouchPagingModeFromRaw(unknown).has_value()) << unknown;
}

TEST(WebTouchPagingRegion, LayoutsCutTheAreaAsSpecifiedForTheExampleSizes) {
  struct Case {
    Mode mode;
    double width, height;
    std::string upID;
    Rect up;
    std::string downID;
    Rect down;
  };
  // Lower regions are measured from the bottom edge: 768 - 250 = 518 for the bottom corners, and
  // 500 - 2 * 140 = 220 and 500 - 140 = 360 for the stacked pair. Right-hand ones are measured
  // from the right edge, 1024 - 150 = 874, and the middle pair is centred, (500 - 230) / 2 = 135.
  // Side regions do not grow in proportion to the area: they are 105 wide in 250 but 150 in 1024.
  const Case cases[] = {
      {Mode::bottomLeftRight, 1024, 768, "bottom-left", {0, 518, 150, 250}, "bottom-right", {874, 518, 150, 250}},
      {Mode::left, 250, 500, "left-upper", {0, 220, 105, 140}, "left-lower", {0, 360, 105, 140}},
      {Mode::right, 250, 500, "right-upper", {145, 220, 105, 140}, "right-lower", {145, 360, 105, 140}},
      {Mode::middleLeftRight, 250, 500, "middle-left", {0, 135, 105, 230}, "middle-right", {145, 135, 105, 230}},
      {Mode::long_, 250, 500, "long-left", {0, 0, 105, 500}, "long-right", {145, 0, 105, 500}},
      {Mode::ebook, 250, 500, "ebook-left", {0, 0, 125, 500}, "ebook-right", {125, 0, 125, 500}},
      {Mode::left, 1024, 768, "left-upper", {0, 468, 150, 150}, "left-lower", {0, 618, 150, 150}},
  };
  for (const auto& c : cases) {
    const auto regions = webTouchPagingRegions(c.mode, c.width, c.height);
    // Stops the test before the indexing below could read past the end. The page-up region comes
    // first in every layout.
    ASSERT_EQ(regions.size(), 2u) << toRaw(c.mode);
    EXPECT_EQ(regions[0], (WebTouchPagingRegion{c.upID, c.up, Direction::pageUp})) << toRaw(c.mode);
    EXPECT_EQ(regions[1], (WebTouchPagingRegion{c.downID, c.down, Direction::pageDown})) << toRaw(c.mode);
  }
}

// One side of zero or less is enough to leave no regions, and the hit test then finds no direction
// even at the origin.
TEST(WebTouchPagingRegion, AnEmptyAreaHasNoRegions) {
  for (Mode mode : allWebTouchPagingModes) {
    EXPECT_TRUE(webTouchPagingRegions(mode, 0, 768).empty());
    EXPECT_TRUE(webTouchPagingRegions(mode, 1024, 0).empty());
    EXPECT_TRUE(webTouchPagingRegions(mode, -5, 10).empty());
    EXPECT_FALSE(webTouchPagingDirection(mode, 0, 0, 0, 0).has_value());
  }
}

TEST(WebTouchPagingRegion, LeftAndTopEdgesBelongToARegionRightAndBottomDoNot) {
  struct Case {
    Mode mode;
    double width, height, x, y;
    std::optional<Direction> expected;
  };
  // Half-open edges give a shared border exactly one owner: in ebook x = 125 pages down while
  // 124.9 pages up, and in the left layout y = 360 is already the lower region. At the outer side,
  // x = 150 lies just past the bottom-left region, 149.9 still inside.
  const Case cases[] = {
      {Mode::bottomLeftRight, 1024, 768, 512, 700, std::nullopt}, // the middle reaches the page
      {Mode::bottomLeftRight, 1024, 768, 0, 518, Direction::pageUp},
      {Mode::bottomLeftRight, 1024, 768, 149.9, 767.9, Direction::pageUp},
      {Mode::bottomLeftRight, 1024, 768, 150, 700, std::nullopt},
      {Mode::bottomLeftRight, 1024, 768, 10, 517.9, std::nullopt},
      {Mode::bottomLeftRight, 1024, 768, 874, 600, Direction::pageDown},
      {Mode::bottomLeftRight, 1024, 768, 1024, 600, std::nullopt},
      {Mode::bottomLeftRight, 1024, 768, 10, 768, std::nullopt},
      {Mode::left, 250, 500, 0, 360, Direction::pageDown}, // y = H − C: the lower region
      {Mode::left, 250, 500, 0, 359, Direction::pageUp},
      {Mode::left, 250, 500, 0, 219, std::nullopt},         // y = H − 2C − 1
      {Mode::ebook, 250, 500, 125, 0, Direction::pageDown}, // x = W / 2
      {Mode::ebook, 250, 500, 124.9, 499, Direction::pageUp},
      {Mode::long_, 250, 500, 125, 250, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(webTouchPagingDirection(c.mode, c.width, c.height, c.x, c.y), c.expected)
        << toRaw(c.mode) << " " << c.x << "," << c.y;
}

// One step of a press: what it does and what the press yields.
struct Step {
  // For begin, a and b are the point pressed; for move, they are the offset from that point. The
  // other kinds ignore them.
  enum Kind { begin, move, hold, release, cancel } kind;
  double a = 0, b = 0;
};

TEST(WebTouchPagingPress, PressesEndInAClickALongPressOrNothing) {
  constexpr double threshold = 8;
  struct Case {
    const char* name;
    std::optional<Direction> region;
    std::vector<Step> steps;
    std::optional<Direction> clicked;
    bool held;
  };
  // With a threshold of 8, the offset (3, 4) is a distance of 5 and still clicks, while (9, 0)
  // ends the press. Moving back to (0, 0) does not revive a press that has gone too far.
  const Case cases[] = {
      {"click in page-down", Direction::pageDown, {{Step::begin, 5, 5}, {Step::release}}, Direction::pageDown, false},
      {"click in page-up", Direction::pageUp, {{Step::begin, 5, 5}, {Step::release}}, Direction::pageUp, false},
      {"small wobble still clicks",
       Direction::pageUp,
       {{Step::begin, 5, 5}, {Step::move, 3, 4}, {Step::release}},
       Direction::pageUp,
       false},
      {"moved away",
       Direction::pageDown,
       {{Step::begin, 5, 5}, {Step::move, 30, 0}, {Step::move, 0, 0}, {Step::release}},
       std::nullopt,
       false},
      {"outside the regions", std::nullopt, {{Step::begin, 5, 5}, {Step::hold}, {Step::release}}, std::nullopt, false},
      {"held", Direction::pageDown, {{Step::begin, 5, 5}, {Step::hold}, {Step::release}}, std::nullopt, true},
      {"held after moving",
       Direction::pageDown,
       {{Step::begin, 5, 5}, {Step::move, 9, 0}, {Step::hold}},
       std::nullopt,
       false},
      {"cancelled",
       Direction::pageUp,
       {{Step::begin, 5, 5}, {Step::cancel}, {Step::hold}, {Step::release}},
       std::nullopt,
       false},
  };
  for (const auto& c : cases) {
    WebTouchPagingPress press;
    std::optional<Direction> clicked;
    std::optional<WebTouchPagingLongPress> held;
    for (const auto& step : c.steps) {
      switch (step.kind) {
      // A press outside the regions is refused by begin, and the hold and release that follow must
      // then yield nothing.
      case Step::begin: EXPECT_EQ(press.begin(c.region, step.a, step.b), c.region.has_value()) << c.name; break;
      case Step::move: press.move(step.a, step.b, threshold); break;
      // A hold that reports a long press also ends the press, so the release after it gives no
      // click.
      case Step::hold:
        if (auto h = press.holdElapsed()) held = h;
        break;
      case Step::release:
        if (auto r = press.release()) clicked = r;
        break;
      case Step::cancel: press.cancel(); break;
      }
    }
    EXPECT_EQ(clicked, c.clicked) << c.name;
    EXPECT_EQ(held.has_value(), c.held) << c.name;
    if (held) {
      // The long press reports the point where the press began.
      EXPECT_EQ(*held, (WebTouchPagingLongPress{*c.region, 5, 5})) << c.name;
    }
    // Holds even for the case that stops without a release: its move beyond the threshold has
    // already ended the press.
    EXPECT_FALSE(press.isPending()) << c.name;
  }
}

TEST(WebTouchPagingSettings, DefaultsAndUnknownLayoutsFallBack) {
  testsupport::TempTalvoHome home;
  // The standard defaults are reset after the temporary home is in place, so that values from an
  // earlier test do not reach the checks of the defaults below.
  runtime::UserDefaults::resetStandard();
  auto& defaults = runtime::UserDefaults::standard();
  EXPECT_FALSE(WebTouchPagingSettings::isEnabled());
  EXPECT_FALSE(WebTouchPagingSettings::isDirectionSwitched());
  EXPECT_EQ(WebTouchPagingSettings::mode(), Mode::bottomLeftRight);

  for (const char* stored : {"Left", "bottom", "", "long "}) {
    defaults.setString(WebTouchPagingSettings::modeKey, stored);
    EXPECT_EQ(WebTouchPagingSettings::mode(), Mode::bottomLeftRight) << stored;
  }
  // An integer under the layout key is not taken as an index into the list; it falls back like an
  // unknown name.
  defaults.setInteger(WebTouchPagingSettings::modeKey, 2);
  EXPECT_EQ(WebTouchPagingSettings::mode(), Mode::bottomLeftRight);

  for (Mode mode : allWebTouchPagingModes) {
    WebTouchPagingSettings::setMode(mode);
    EXPECT_EQ(defaults.stringValue(WebTouchPagingSettings::modeKey), toRaw(mode));
    EXPECT_EQ(WebTouchPagingSettings::mode(), mode);
  }
  WebTouchPagingSettings::setEnabled(true);
  WebTouchPagingSettings::setDirectionSwitched(true);
  // The keys are spelled out here instead of using the constants, so a changed key, which would
  // lose stored choices, fails the test.
  EXPECT_TRUE(defaults.boolValue("talvo.web-touch-paging.enabled.v1"));
  EXPECT_TRUE(defaults.boolValue("talvo.web-touch-paging.direction-switched.v1"));
  runtime::UserDefaults::resetStandard();
}

} // namespace
