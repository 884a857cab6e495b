/*
 * Checks how a pair of axes turns into one of eight directions and then into keys. Right is sector
 * 0, and since y grows downward the sectors run clockwise in steps of 45 degrees. The direction
 * pad snaps each reading on its own, while the joystick also takes the sector held before and
 * clings to it near a border. The caller passes that sector in, so these functions can be tested
 * without an engine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/JsonCoding.h"

#include "controller/ControllerDirection.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Because y grows downward, 90 degrees points down and 270 up.
ControllerAxes atDegrees(double degrees, double radius = 1) {
  const double a = degrees * std::numbers::pi / 180;
  return {radius * std::cos(a), radius * std::sin(a)};
}

TEST(ControllerDirectionPad, Snapping) {
  struct Case {
    double x, y, deadzone;
    ControllerAxes expected;
  };
  // The point at 22.5 degrees, exactly on the border between right and down-right.
  const double c = std::cos(std::numbers::pi / 8), s = std::sin(std::numbers::pi / 8);
  // The deadzone itself counts as pushed: 0.18 gives a direction and 0.17 does not. With a
  // deadzone of 0 a push of 1e-9 is enough, but a centred pad still gives no direction. Non-finite
  // axes and a negative or non-finite deadzone give the rest position instead of an error.
  const Case cases[] = {
      {0.17, 0.17, 0.18, {0, 0}}, // the larger component decides, not the length
      {0.18, 0, 0.18, {1, 0}},    {0.5, 0.5, 0.18, {1, 1}},     {0, -1, 0.18, {0, -1}},
      {-1, 1e-9, 0.18, {-1, 0}},  {-0.6, -0.6, 0.18, {-1, -1}}, {-0.2, 0.9, 0.18, {0, 1}},
      {inf, 0, 0.18, {0, 0}},     {0, nan, 0.18, {0, 0}},       {1, 0, -0.1, {0, 0}},
      {1, 0, nan, {0, 0}},        {1, 0, inf, {0, 0}},          {1e-9, 0, 0, {1, 0}},
      {1e-9, 0, -0.0, {1, 0}},    {0, 0, 0, {0, 0}},            {c, s, 0.18, {1, 1}}, // halfway goes up a sector
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::Message() << t.x << "," << t.y << " dz " << t.deadzone);
    EXPECT_EQ(ControllerDirectionPad::snap(t.x, t.y, t.deadzone), t.expected);
  }
  // 359 / 45 is about 7.98, which rounds to 8 and must wrap round to sector 0.
  const auto at359 = atDegrees(359);
  EXPECT_EQ(ControllerDirectionPad::snap(at359.x, at359.y, 0.18), (ControllerAxes{1, 0}));
}

// The order matters because keys are later pressed in the order of these directions.
TEST(ControllerDirectionPad, DiagonalsHoldVerticalFirst) {
  using D = ControllerDirection;
  EXPECT_EQ(ControllerDirectionPad::directions({1, -1}), (ControllerDirections{D::up, D::right}));
  EXPECT_EQ(ControllerDirectionPad::directions({-1, 1}), (ControllerDirections{D::down, D::left}));
  EXPECT_EQ(ControllerDirectionPad::directions({0, 0}), ControllerDirections{});
}

TEST(ControllerJoystick, RadialHysteresis) {
  const ControllerJoystickParameters p{0.18, 0.03, 6};
  EXPECT_EQ(ControllerJoystick::choose(0.17, 0, std::nullopt, p).sector, std::nullopt);
  EXPECT_EQ(ControllerJoystick::choose(0.18, 0, std::nullopt, p).sector, 0);
  EXPECT_EQ(ControllerJoystick::choose(0.16, 0, 0, p).sector, 0);
  EXPECT_EQ(ControllerJoystick::choose(0.149, 0, 0, p).sector, std::nullopt);
}

// Half a sector is 22.5 degrees, and the 6 extra degrees let a held sector reach to 28.5. So 28
// stays in sector 0 and 29 moves on, while a free stick at 23 is already in sector 1.
TEST(ControllerJoystick, AngularHysteresis) {
  const ControllerJoystickParameters p{0.18, 0.03, 6};
  const auto choose = [&](double degrees, std::optional<int> held) {
    const auto axes = atDegrees(degrees);
    return ControllerJoystick::choose(axes.x, axes.y, held, p).sector;
  };
  EXPECT_EQ(choose(28, 0), 0);
  EXPECT_EQ(choose(29, 0), 1);
  EXPECT_EQ(choose(23, std::nullopt), 1);
  EXPECT_EQ(choose(-28, 0), 0); // the held sector reaches across the 0/360 seam
  EXPECT_EQ(choose(332, 0), 0);
  EXPECT_EQ(choose(331, 0), 7);
  EXPECT_EQ(choose(300, 7), 7);
  // 180 degrees is far outside held sector 7, so the stick goes straight to 4 and not through the
  // sectors between.
  EXPECT_EQ(choose(180, 7), 4);
  // Without the extra degrees the border is back at 22.5, for a held sector too.
  const ControllerJoystickParameters none{0.18, 0.03, 0};
  const auto axes = atDegrees(22);
  EXPECT_EQ(ControllerJoystick::choose(axes.x, axes.y, 0, none).sector, 0);
  const auto beyond = atDegrees(23);
  EXPECT_EQ(ControllerJoystick::choose(beyond.x, beyond.y, 0, none).sector, 1);
}

TEST(ControllerJoystick, Clamping) {
  const ControllerJoystickParameters p;
  // The length is 5, so the axes shrink to 3/5 and 4/5. The angle of about 53 degrees lies nearest
  // to 45, which is sector 1.
  const auto pushed = ControllerJoystick::choose(3, 4, std::nullopt, p);
  EXPECT_NEAR(pushed.clampedAxes.x, 0.6, 1e-12);
  EXPECT_NEAR(pushed.clampedAxes.y, 0.8, 1e-12);
  EXPECT_EQ(pushed.sector, 1);
  // Squaring 1e308 overflows to infinity, so a plain root of the sum of squares would turn both
  // axes into 0.
  const auto huge = ControllerJoystick::choose(1e308, 1e308, std::nullopt, p);
  EXPECT_NEAR(huge.clampedAxes.x, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(huge.clampedAxes.y, std::sqrt(0.5), 1e-12);
  // A push inside the unit circle is returned unchanged, hence the exact comparison.
  EXPECT_EQ(ControllerJoystick::choose(0.5, 0.1, std::nullopt, p).clampedAxes, (ControllerAxes{0.5, 0.1}));
}

TEST(ControllerJoystick, SectorsNameTheirDirections) {
  using D = ControllerDirection;
  const ControllerDirections expected[8] = {{D::right},         {D::down, D::right}, {D::down}, {D::down, D::left},
                                            {D::left},          {D::up, D::left},    {D::up},   {D::up, D::right}};
  for (int sector = 0; sector < 8; ++sector) EXPECT_EQ(ControllerJoystick::directions(sector), expected[sector]);
}

// Sector 7 is up and right, which gives w, Shift, Shift, d. The second Shift is dropped and the
// modifier goes first: Shift, w, d.
TEST(ControllerDirectionKeys, FirstKeyOfEachCodeWins) {
  ControllerJoystickBindings bindings = ControllerJoystickBindings::wasd();
  bindings.up = {{ControllerKey::letter('w'), ControllerKey::shiftLeft()}};
  bindings.right = {{ControllerKey::shiftLeft(), ControllerKey::letter('d')}};
  const auto keys = controllerDirectionKeys(bindings, ControllerJoystick::directions(7));
  EXPECT_EQ(keys, (std::vector{ControllerKey::shiftLeft(), ControllerKey::letter('w'), ControllerKey::letter('d')}));
  EXPECT_TRUE(controllerDirectionKeys(bindings, {}).empty());
}

TEST(ControllerJoystickParameters, Limits) {
  struct Case {
    ControllerJoystickParameters p;
    bool valid;
  };
  // The ends of the ranges are allowed: 0.05 and 0.5 for the deadzone, 0 and 0.1 for the radial
  // part, 0 and 15 degrees for the angle. 0.08 with 0.08 fails although both are in range, because
  // a held stick would then let go only at radius 0.
  const Case cases[] = {
      {{0.05, 0, 15}, true},      {{0.5, 0.1, 0}, true},      {{0.18, -0.0, 6}, true},  {{0.04, 0, 6}, false},
      {{0.51, 0, 6}, false},      {{0.18, 0.11, 6}, false},   {{0.08, 0.08, 6}, false}, {{0.18, 0.03, 15.5}, false},
      {{nan, 0.03, 6}, false},    {{0.18, nan, 6}, false},    {{0.18, 0.03, nan}, false}, {{0.18, 0.03, -1}, false},
      {{inf, 0.03, 6}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.p.isValid(), c.valid) << c.p.deadzone << " " << c.p.radialHysteresis << " "
                                      << c.p.angularHysteresisDegrees;
  }
}

TEST(ControllerJoystickBindings, PresetsAndJson) {
  EXPECT_TRUE(ControllerJoystickBindings::wasd().isValid());
  EXPECT_TRUE(ControllerJoystickBindings::arrows().isValid());
  EXPECT_TRUE(ControllerJoystickBindings::console().isValid());
  EXPECT_EQ(ControllerJoystickBindings::console().left.keys.front().code, "ConsoleLeft");
  EXPECT_EQ(ControllerJoystickBindings::wasd().down.keys.front(), ControllerKey::letter('s'));
  auto broken = ControllerJoystickBindings::arrows();
  // One empty direction is enough to make the whole set invalid.
  broken.right = {};
  EXPECT_FALSE(broken.isValid());

  const auto json = foundation::encodeToJson(ControllerJoystickBindings::wasd()).value();
  EXPECT_EQ(foundation::decodeFromJson<ControllerJoystickBindings>(json).value(), ControllerJoystickBindings::wasd());
  auto missing = json;
  // A missing direction is an error; it is not replaced by an empty binding.
  missing.erase("left");
  EXPECT_FALSE(foundation::decodeFromJson<ControllerJoystickBindings>(missing));
  const auto parameters = foundation::encodeToJson(ControllerJoystickParameters{}).value();
  EXPECT_EQ(foundation::jsonText(parameters), R"({"deadzone":0.18,"radialHysteresis":0.03,"angularHysteresisDegrees":6.0})");
  // A number written as text is not converted.
  EXPECT_FALSE(foundation::decodeFromJsonText<ControllerJoystickParameters>(
      R"({"deadzone":"0.1","radialHysteresis":0,"angularHysteresisDegrees":0})"));
}

} // namespace
