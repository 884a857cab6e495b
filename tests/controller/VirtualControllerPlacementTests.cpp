// Where controls go: the free-place test, rings around a neighbour or the J
// button's place, the viewports per orientation and the default layouts.
#include <gtest/gtest.h>

#include "runtime/UserDefaults.h"
#include "support/TempTalvoHome.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include <cmath>

namespace {

using Placement = VirtualControllerButtonPlacement;
using Event = VirtualControllerOverlayEvent;

// The browser's built-in profile with letter keys, which the tests use as the reference for
// expected places.
ControllerProfile wasd() { return ControllerProfile::builtInDefault(false, ControllerProfile::builtInLetters()); }

// A layout with only a stick, parked in the bottom left corner.
ControllerLayout stickOnly() {
  ControllerLayout layout;
  // The centre is given as fractions of the area with y growing downwards, the diameter in points.
  // In a 400 by 400 area the stick's centre is at (0, 400), clear of the places tested.
  layout.joystick = {0, 1, 88};
  return layout;
}

// Two circles need a gap of 6 points between their edges. With radii 30 and 25 the centres must be
// 61 apart, so x 261 is free and 260.99 is not. A 50-point button must also lie wholly inside,
// which allows centres from 25 to 375.
TEST(VirtualControllerPlacement, TheFreePlaceTestKeepsTheGapAndTheEdges) {
  const Placement::Viewport area{400, 400};
  ControllerLayout layout = stickOnly();
  layout.buttons["a"] = {0.5, 0.5, 60}; // centre (200, 200), radius 30
  struct Case {
    Placement::Point point;
    double diameter;
    bool free;
  } cases[] = {
      {{200 + 30 + 6 + 25, 200}, 50, true}, // touching at exactly the gap
      {{200 + 30 + 6 + 25 - 0.01, 200}, 50, false},
      {{24, 100}, 50, false}, // would reach past the left edge
      {{25, 100}, 50, true},
      {{375, 100}, 50, true},
      {{376, 100}, 50, false},
  };
  for (const auto& c : cases) {
    const auto placement = Placement::freeAt(c.point, layout, area, c.diameter);
    EXPECT_EQ(placement.has_value(), c.free) << c.point.x << "," << c.point.y;
    if (placement) {
      // The search works in points but the result holds fractions: x 25 in a width of 400 becomes
      // 0.0625.
      EXPECT_DOUBLE_EQ(placement->centerX, c.point.x / 400);
      EXPECT_EQ(placement->diameter, c.diameter);
    }
  }
}

// The first place tried on a ring of 100 around (200, 200) is (300, 200), which is 0.75 and 0.5 as
// fractions.
TEST(VirtualControllerPlacement, RingsStartStraightRightThenTurnDownwards) {
  const Placement::Viewport area{400, 400};
  ControllerLayout layout = stickOnly();
  const auto first = Placement::onRing({200, 200}, 100, layout, area, 50);
  ASSERT_TRUE(first);
  EXPECT_DOUBLE_EQ(first->centerX, 0.75);
  EXPECT_DOUBLE_EQ(first->centerY, 0.5);
  // Sits exactly on that first place, so the search has to move on along the ring.
  layout.buttons["block"] = {0.75, 0.5, 44};
  const auto next = Placement::onRing({200, 200}, 100, layout, area, 50);
  ASSERT_TRUE(next);
  EXPECT_GT(next->centerY, 0.5) << "below the centre before above it";
}

TEST(VirtualControllerPlacement, ABrowserButtonWithoutNeighboursTakesTheJButtonsPlace) {
  const Placement::Viewport area{390, 844};
  // Clamping gives the centre in points, moved if needed so that the button stays within the area.
  // The checks below divide by the width and height to get back to fractions.
  const auto reference = wasd().portrait.buttons.at("key-j").clamped(390, 844, ControllerLayout::buttonDiameters);
  const auto placement =
      Placement::forNewButton(stickOnly(), ControllerOrientation::portrait, std::nullopt, area, std::nullopt);
  ASSERT_TRUE(placement);
  EXPECT_DOUBLE_EQ(placement->centerX, reference.x / 390);
  EXPECT_DOUBLE_EQ(placement->centerY, reference.y / 844);
  EXPECT_EQ(placement->diameter, 56);
}

TEST(VirtualControllerPlacement, ANeighbourIsTouchedAtTheGapWithItsOwnSize) {
  const Placement::Viewport area{390, 844};
  ControllerLayout layout = stickOnly();
  layout.buttons["anchor"] = {0.5, 0.3, 70};
  const auto placement = Placement::beside("anchor", layout, area, std::nullopt);
  ASSERT_TRUE(placement);
  EXPECT_EQ(placement->diameter, 70);
  // Width and height differ, so distances make sense only in points. With no size asked for, the
  // new button takes the neighbour's 70, and the centres end up 35 + 35 + 6 = 76 apart.
  const double dx = placement->centerX * 390 - 0.5 * 390, dy = placement->centerY * 844 - 0.3 * 844;
  EXPECT_NEAR(std::hypot(dx, dy), 70 + 6, 1e-6);
  EXPECT_FALSE(Placement::beside("missing", layout, area, std::nullopt));
  EXPECT_FALSE(Placement::beside("anchor", stickOnly(), area, std::nullopt));
}

// The stick is as wide as the whole area. The first search has no neighbour to start from, the
// second starts at button "a", and both must give up instead of returning an overlapping place.
TEST(VirtualControllerPlacement, ACrowdedAreaHasNoPlaceInEitherSearch) {
  const Placement::Viewport area{120, 120};
  ControllerLayout layout;
  layout.joystick = {0.5, 0.5, 120};
  EXPECT_FALSE(Placement::forNewButton(layout, ControllerOrientation::portrait, std::nullopt, area, 62));
  layout.buttons["a"] = {0.5, 0.5, 44};
  EXPECT_FALSE(Placement::forNewButton(layout, ControllerOrientation::portrait, std::string("a"), area, 62));
}

TEST(VirtualControllerPlacement, ViewportsFallBackToTheOtherOrientationOrTheDefaults) {
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults(folder.path() / "defaults.json");
  ControllerProfileStore store(folder.path() / "VirtualController");
  VirtualControllerSessionModel model(store, defaults);
  EXPECT_EQ(model.layoutEditing().viewport(ControllerOrientation::portrait), (Placement::Viewport{360, 640}));
  EXPECT_EQ(model.layoutEditing().viewport(ControllerOrientation::landscape), (Placement::Viewport{640, 360}));
  // Only portrait is reported, so landscape is now the same size turned, no longer the default 640
  // by 360.
  model.handle(Event{Event::LayoutViewportChanged{VirtualControllerOverlayOrientation::portrait, 390, 844}});
  EXPECT_EQ(model.layoutEditing().viewport(ControllerOrientation::landscape), (Placement::Viewport{844, 390}));
  model.handle(Event{Event::LayoutViewportChanged{VirtualControllerOverlayOrientation::portrait, 400, 16384}});
  EXPECT_EQ(model.layoutEditing().viewport(ControllerOrientation::portrait), (Placement::Viewport{400, 16384}));
  // 16384 was still accepted above. Each of these heights comes with a valid width of 500, and
  // that width must not be kept either: a bad report is dropped as a whole.
  for (const double bad : {16384.5, 0.0, -1.0, std::nan("")}) {
    model.handle(Event{Event::LayoutViewportChanged{VirtualControllerOverlayOrientation::portrait, 500, bad}});
    EXPECT_EQ(model.layoutEditing().viewport(ControllerOrientation::portrait), (Placement::Viewport{400, 16384}))
        << bad;
  }
}

TEST(VirtualControllerPlacement, DefaultLayoutsTakeThePresetsPlacesByPositionThenAGrid) {
  ControllerProfile user = wasd();
  user.id = foundation::UUID::random();
  const auto preset = wasd();
  std::vector<std::string> ids{"a", "b", "c", "d", "e", "f", "g"};
  const auto layout = VirtualControllerLayoutEditing::defaultLayout(ControllerOrientation::portrait, user, ids);
  EXPECT_EQ(layout.joystick, preset.portrait.joystick);
  // Places are matched by position in the list, not by id, since the ids "a" to "f" don't occur in
  // the preset.
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(layout.buttons.at(ids[i]), preset.portrait.buttons.at(preset.buttons[i].id)) << i;
  // The preset has no seventh place to give, so this button comes from the grid, with a diameter
  // of 44.
  const auto& seventh = layout.buttons.at("g");
  EXPECT_DOUBLE_EQ(seventh.centerX, 0.25);
  EXPECT_DOUBLE_EQ(seventh.centerY, 0.46);
  EXPECT_EQ(seventh.diameter, 44);

  const auto four =
      VirtualControllerLayoutEditing::defaultLayout(ControllerOrientation::landscape, user, {"w", "x", "y", "z"});
  // Fewer ids than preset places: the layout holds just the four asked for, and the places left
  // over are not filled.
  ASSERT_EQ(four.buttons.size(), 4u);
  EXPECT_EQ(four.buttons.at("z"), preset.landscape.buttons.at(preset.buttons[3].id));
}

} // namespace
