// The overlay's arithmetic and the ownership of presses, as plain functions
// and classes fed with sequence ids: frames and clamps, the editor's moves and
// resizes, the resize handle's place, button presses with their cap and
// releases, the stick's axes, and the overlay's texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "virtualcontroller/views/VirtualControllerOverlayGeometry.h"
#include "virtualcontroller/views/VirtualControllerPressOwnership.h"
#include "virtualcontroller/views/VirtualControllerTexts.h"

namespace {

namespace geometry = overlaygeometry;
using Rect = VirtualControllerRect;
using Report = VirtualControllerPressReport;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

VirtualControllerIDMaker counting() {
  // The count lives in the lambda, so each maker starts at "id1" and expected source ids can be
  // written out in full.
  return [n = 0]() mutable { return "id" + std::to_string(++n); };
}

TEST(VirtualControllerGeometry, ControlAreaTakesInsetsAndMarginAndKeepsAMinimum) {
  struct Case {
    Rect bounds;
    VirtualControllerInsets insets;
    Rect area;
  };
  // In the second case x is 10 + 8 = 18, y is 20 + 8 = 28, the width is 400 - 10 - 40 - 16 = 334
  // and the height 300 - 20 - 30 - 16 = 234. The minimum wins over the bounds: an empty overlay
  // still gets an area of 44 x 44, which reaches beyond it.
  const Case cases[] = {
      {{0, 0, 400, 300}, {}, {8, 8, 384, 284}},
      {{0, 0, 400, 300}, {.top = 20, .left = 10, .bottom = 30, .right = 40}, {18, 28, 334, 234}},
      // 30 x 30 after the insets and the margin becomes 44 x 44.
      {{0, 0, 46, 46}, {}, {8, 8, 44, 44}},
      {{0, 0, 0, 0}, {}, {8, 8, 44, 44}},
  };
  for (const auto& each : cases) EXPECT_EQ(geometry::controlArea(each.bounds, each.insets), each.area);
}

TEST(VirtualControllerGeometry, FramesSanitiseFractionsDiametersAndKeepControlsInside) {
  const Rect area{8, 8, 384, 284};
  struct Case {
    const char* what;
    VirtualControllerOverlayPlacement placement;
    VirtualControllerDiameterLimits limits;
    Rect frame;
  };
  // A placement holds the control's centre as fractions of the area. For "centre" that is 8 + 0.5
  // * 384 = 200 across and 8 + 0.5 * 284 = 150 down, and half the diameter of 100 is taken off to
  // get the frame's corner at 150, 100. The diameter is settled first, because the clamping to the
  // edges depends on it: x 1.5 ends at 392 - 60 = 332.
  const Case cases[] = {
      {"centre", {0.5, 0.5, 100}, geometry::stickLimits, {150, 100, 100, 100}},
      {"x 1.5 and y -0.2 touch the right and top edges", {1.5, -0.2, 60}, geometry::buttonLimits, {332, 8, 60, 60}},
      {"NaN fractions go to the middle", {nan, nan, 60}, geometry::buttonLimits, {170, 120, 60, 60}},
      {"NaN diameter is the minimum", {0.5, 0.5, nan}, geometry::stickLimits, {156, 106, 88, 88}},
      {"an infinite diameter is not a size either", {0.5, 0.5, infinity}, geometry::buttonLimits, {178, 128, 44, 44}},
      {"stick of 500 gives 220", {0.5, 0.5, 500}, geometry::stickLimits, {90, 40, 220, 220}},
      {"button of 500 gives 100", {0.5, 0.5, 500}, geometry::buttonLimits, {150, 100, 100, 100}},
      {"tiny button grows to 44", {0, 1, 10}, geometry::buttonLimits, {8, 248, 44, 44}},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(geometry::controlFrame(each.placement, area, each.limits.minimum, each.limits.maximum), each.frame)
        << each.what;
  }
  // The area's shorter side limits the stick further.
  EXPECT_EQ(geometry::controlFrame({0.5, 0.5, 500}, {8, 8, 44, 44}, 88, 220), (Rect{8, 8, 44, 44}));
}

TEST(VirtualControllerGeometry, OpacityAndDiametersStayInTheirRanges) {
  // Finite values are clamped to 0.2 up to 1. Values that are not finite give 0.55, so -infinity
  // does not end up at the lower limit.
  const std::pair<double, double> opacities[] = {{0.01, 0.2}, {0.55, 0.55}, {1.7, 1.0}, {nan, 0.55}, {-infinity, 0.55}};
  for (auto [given, shown] : opacities) EXPECT_EQ(geometry::visualOpacity(given), shown) << given;

  EXPECT_EQ(geometry::currentDiameter(std::nullopt, geometry::buttonLimits), 56);
  // NaN gives 132 here, the size to start editing from, whereas controlFrame turns it into the
  // minimum of 88.
  EXPECT_EQ(geometry::currentDiameter(VirtualControllerOverlayPlacement{0.5, 0.5, nan}, geometry::stickLimits), 132);
  EXPECT_EQ(geometry::currentDiameter(VirtualControllerOverlayPlacement{0.5, 0.5, 500}, geometry::stickLimits), 220);
  EXPECT_EQ(geometry::currentDiameter(VirtualControllerOverlayPlacement{0.5, 0.5, 20}, geometry::buttonLimits), 44);
}

TEST(VirtualControllerGeometry, EditorPlacementsResizesAndGroupMovesStayInTheArea) {
  const Rect area{8, 8, 400, 200};
  // Dragged past the right edge: the edge stops on the area's edge, x = 1 - r / width.
  const auto right = geometry::placementAt({900, 100}, 60, area);
  EXPECT_DOUBLE_EQ(right.x, 1 - 30.0 / 400);
  EXPECT_DOUBLE_EQ(right.y, (100 - 8) / 200.0);
  EXPECT_EQ(right.diameter, 60) << "the diameter is stored as given";
  // The radius of 250 is cut to 100, half of the height of 200. That gives 100 / 400 = 0.25 and
  // 100 / 200 = 0.5.
  const auto oversized = geometry::placementAt({0, 0}, 500, area);
  EXPECT_DOUBLE_EQ(oversized.x, 0.25) << "a control wider than the area is held by half the shorter side";
  EXPECT_DOUBLE_EQ(oversized.y, 0.5);

  // Up-right grows by twice the diagonal movement, down-left shrinks; the range holds.
  EXPECT_NEAR(geometry::resizedDiameter(132, {30, -30}, geometry::stickLimits), 132 + 2 * 60 / std::sqrt(2.0), 1e-9);
  // Down and right is at a right angle to the diagonal, so the two parts cancel out.
  EXPECT_EQ(geometry::resizedDiameter(132, {30, 30}, geometry::stickLimits), 132);
  EXPECT_EQ(geometry::resizedDiameter(200, {100, -100}, geometry::stickLimits), 220);
  EXPECT_EQ(geometry::resizedDiameter(50, {-100, 100}, geometry::buttonLimits), 44);

  const Rect group{8, 100, 150, 60}; // already on the left edge
  EXPECT_EQ(geometry::clampedGroupTranslation({-40, 0}, group, area), (VirtualControllerPoint{0, 0}));
  EXPECT_EQ(geometry::clampedGroupTranslation({40, 0}, group, area), (VirtualControllerPoint{40, 0}));
  // The group may move until its far edges meet those of the area: 408 - 158 = 250 across and 208
  // - 160 = 48 down.
  EXPECT_EQ(geometry::clampedGroupTranslation({1000, 1000}, group, area), (VirtualControllerPoint{250, 48}));
}

TEST(VirtualControllerGeometry, ResizeHandleSitsOnTheUpperRightAndStaysInsideTheOverlay) {
  const Rect overlay{0, 0, 400, 300};
  const auto middle = geometry::resizeHandlePlacement({100, 100, 100, 100}, overlay);
  // Distance from the control's centre to its upper right edge point along each axis, for a radius
  // of 50. The handle of 44 x 44 is centred on that point, hence the 22 taken off below.
  const double k = 50 / std::sqrt(2.0);
  EXPECT_NEAR(middle.frame.x, 150 + k - 22, 1e-9);
  EXPECT_NEAR(middle.frame.y, 150 - k - 22, 1e-9);
  // Both centres are relative to the handle's own frame, not to the overlay.
  EXPECT_NEAR(middle.glyphCenter.x, 22, 1e-9);
  EXPECT_NEAR(middle.controlCenter.x, 22 - k, 1e-9);

  // A small control in the top-right corner: the whole handle is pushed inside.
  const auto corner = geometry::resizeHandlePlacement({356, 0, 44, 44}, overlay);
  EXPECT_EQ(corner.frame, (Rect{356, 0, 44, 44}));
  EXPECT_NEAR(corner.glyphCenter.x, 22 + 22 / std::sqrt(2.0), 1e-9) << "the glyph stays on the control's edge point";
  EXPECT_NEAR(corner.glyphCenter.y, 22 - 22 / std::sqrt(2.0), 1e-9);

  // 10 points from the selected control's centre falls through; a corner outside the circle too.
  EXPECT_FALSE(geometry::resizeHandleTakes(44, 44, {12, 22}, 22, 22));
  EXPECT_TRUE(geometry::resizeHandleTakes(44, 44, {-40, 60}, 22, 22));
  // The point 2, 2 is about 28 from the handle's middle and so outside its circle of radius 22,
  // although it is within the square frame.
  EXPECT_FALSE(geometry::resizeHandleTakes(44, 44, {-40, 60}, 2, 2));
}

TEST(VirtualControllerGeometry, ChromeFollowsTheAreaAndTheButtons) {
  const Rect area{8, 8, 384, 284};
  const auto playing = geometry::chromeFrames(area, false, std::nullopt);
  EXPECT_EQ(playing.tools, (Rect{348, 8, 44, 44}));
  EXPECT_EQ(playing.status, (Rect{8, 8, 300, 44}));
  EXPECT_FALSE(playing.groupHandle);
  // While editing, the rows stack with gaps of 6: the title ends at 40, the actions run from 46 to
  // 90 and the status starts at 96. The group handle is centred over the buttons at 340 - 32 = 308
  // and ends 4 above them, at 200 - 4 - 30 = 166.
  const auto editing = geometry::chromeFrames(area, true, Rect{300, 200, 80, 60});
  EXPECT_EQ(editing.editingTitle, (Rect{100, 8, 200, 32}));
  EXPECT_EQ(editing.editingActions, (Rect{8, 46, 254, 44}));
  EXPECT_EQ(editing.status, (Rect{8, 96, 300, 44}));
  ASSERT_TRUE(editing.groupHandle);
  EXPECT_EQ(*editing.groupHandle, (Rect{308, 166, 64, 30}));
  // Where there is no room, widths stop at 0 and do not go negative.
  const auto small = geometry::chromeFrames({8, 8, 44, 44}, true, Rect{8, 8, 44, 44});
  EXPECT_EQ(small.editingActions.width, 0);
  EXPECT_EQ(small.status.width, 0);
}

TEST(VirtualControllerGeometry, OnlyLandscapeControlsInAPortraitWindowTurn) {
  VirtualControllerOverlayConfiguration configuration;
  configuration.allowsButtonOrientation = true;
  configuration.buttonOrientation = ControllerButtonOrientation::landscape;
  // Three conditions must hold together: turning is allowed, the buttons are set to landscape and
  // the window is taller than wide. The checks that follow break one of them at a time.
  EXPECT_TRUE(geometry::shouldRotateControls(configuration, 400, 800));
  EXPECT_FALSE(geometry::shouldRotateControls(configuration, 800, 400));
  configuration.allowsButtonOrientation = false;
  EXPECT_FALSE(geometry::shouldRotateControls(configuration, 400, 800));
  // Each inset moves on by one side: right becomes top, top becomes left, left becomes bottom and
  // bottom becomes right. Four different values expose a swapped pair.
  EXPECT_EQ(geometry::turnedInsets({.top = 1, .left = 2, .bottom = 3, .right = 4}),
            (VirtualControllerInsets{.top = 4, .left = 1, .bottom = 2, .right = 3}));
}

TEST(VirtualControllerPresses, EachSequenceIsItsOwnPressAndLeavingTheCircleReleasesForGood) {
  VirtualControllerButtonPresses presses("a", counting());
  EXPECT_EQ(presses.begin(1), (std::vector<Report>{{"button/a/id1", true}}));
  EXPECT_EQ(presses.begin(2), (std::vector<Report>{{"button/a/id2", true}}));
  EXPECT_TRUE(presses.begin(1).empty()) << "an owned sequence does not press twice";
  EXPECT_TRUE(presses.move(1, true).empty());
  // Leaving the circle reports the release at once. The sequence is remembered as exited, which is
  // why neither coming back nor lifting reports anything more.
  EXPECT_EQ(presses.move(1, false), (std::vector<Report>{{"button/a/id1", false}}));
  EXPECT_TRUE(presses.move(1, false).empty());
  EXPECT_TRUE(presses.move(1, true).empty()) << "coming back does not press again";
  EXPECT_TRUE(presses.end(1).empty()) << "an exited press reports nothing when it lifts";
  // Sequence 2 is still held; the exited one no longer counts.
  EXPECT_TRUE(presses.hasActivePress());
  EXPECT_EQ(presses.end(2), (std::vector<Report>{{"button/a/id2", false}}));
  EXPECT_FALSE(presses.hasActivePress());
  EXPECT_TRUE(presses.end(99).empty());
}

TEST(VirtualControllerPresses, TheEleventhSequenceIsIgnoredForItsWholeLife) {
  VirtualControllerButtonPresses presses("b", counting());
  for (VirtualControllerSequence sequence = 1; sequence <= 10; ++sequence) ASSERT_EQ(presses.begin(sequence).size(), 1u);
  // The refused sequence never reported a press, so its move and lift have to stay silent too.
  // Otherwise a release without a press would reach the receiver.
  EXPECT_TRUE(presses.begin(11).empty());
  EXPECT_TRUE(presses.move(11, false).empty());
  EXPECT_TRUE(presses.end(11).empty());
  EXPECT_EQ(presses.ownedCount(), 10u);
  EXPECT_EQ(presses.end(3).size(), 1u);
  EXPECT_EQ(presses.begin(12).size(), 1u) << "a freed place takes a new sequence";
}

TEST(VirtualControllerPresses, ReleaseAllEndsEveryHeldPressAndTheAccessibilityPressLast) {
  VirtualControllerButtonPresses presses("c", counting());
  // Takes id1, so the two pointer presses below get id2 and id3.
  auto shortPress = presses.beginAccessibilityPress();
  ASSERT_TRUE(shortPress);
  EXPECT_EQ(shortPress->sourceID, "accessibility/c/id1");
  EXPECT_FALSE(presses.beginAccessibilityPress()) << "a pending short press blocks another";
  // A pending short press does not keep pointers out, but a held pointer does block a short press,
  // as the end of this test shows.
  EXPECT_EQ(presses.begin(1).size(), 1u);
  EXPECT_EQ(presses.begin(2).size(), 1u);
  // This already reported the release of id3, so releaseAll must not report it a second time.
  presses.move(2, false);
  EXPECT_EQ(presses.releaseAll(),
            (std::vector<Report>{{"button/c/id2", false}, {"accessibility/c/id1", false}}));
  EXPECT_TRUE(presses.releaseAll().empty());
  EXPECT_TRUE(presses.end(1).empty()) << "a released sequence's lift reports nothing";
  presses.begin(4);
  EXPECT_FALSE(presses.beginAccessibilityPress()) << "no short press while a pointer holds the button";
}

TEST(VirtualControllerStick, AxesFollowTheModeAndTheVerticalOnlyStick) {
  struct Case {
    const char* what;
    VirtualControllerStickShape shape;
    double x, y;
    ControllerAxes axes;
  };
  // The box is 100 x 100 with its centre at 50, 50. The third field limits the stick to pushing
  // up.
  const VirtualControllerStickShape stick{100, 100, false, ControllerDirectionMode::joystick};
  const VirtualControllerStickShape upOnly{100, 100, true, ControllerDirectionMode::joystick};
  const VirtualControllerStickShape pad{100, 100, false, ControllerDirectionMode::dpad};
  const VirtualControllerStickShape upOnlyPad{100, 100, true, ControllerDirectionMode::dpad};
  // A joystick reaches full deflection 27 from the centre, so 13.5 gives 0.5, and going further
  // keeps the length at 1. Up is negative y. The pad gives whole steps, with 1 on both axes for a
  // diagonal, and unlike the joystick it drops to zero outside its box.
  const Case cases[] = {
      {"centre", stick, 50, 50, {0, 0}},
      {"half travel right", stick, 50 + 13.5, 50, {0.5, 0}},
      {"far away is a unit vector", stick, 50 + 2000, 50, {1, 0}},
      {"vertical only ignores sideways", upOnly, 90, 50, {0, 0}},
      {"vertical only ignores down", upOnly, 50, 90, {0, 0}},
      {"vertical only pushes up", upOnly, 50, 50 - 13.5, {0, -0.5}},
      {"pad snaps to eight ways", pad, 90, 90, {1, 1}},
      {"pad ignores a small push", pad, 50 + 10, 50, {0, 0}},
      {"pad outside its box reports nothing", pad, 150, 50, {0, 0}},
      {"vertical-only pad up-left gives up", upOnlyPad, 10, 10, {0, -1}},
      {"vertical-only pad down gives nothing", upOnlyPad, 50, 95, {0, 0}},
  };
  for (const auto& each : cases) {
    const auto axes = virtualControllerStickAxes(each.shape, each.x, each.y);
    EXPECT_NEAR(axes.x, each.axes.x, 1e-9) << each.what;
    EXPECT_NEAR(axes.y, each.axes.y, 1e-9) << each.what;
  }
}

TEST(VirtualControllerStick, OneSequenceDrivesItAndTheCentreAlwaysReports) {
  VirtualControllerStickDrive drive(counting());
  const VirtualControllerStickShape shape{100, 100, false, ControllerDirectionMode::joystick};
  // The touch owns the stick and has id1 from here on, even though nothing is reported. This is
  // why the second sequence is refused and why the next move carries id1.
  EXPECT_FALSE(drive.begin(1, shape, 50, 50)) << "a touch at the centre reports nothing at its start";
  EXPECT_FALSE(drive.begin(2, shape, 90, 50)) << "a second sequence cannot take over";
  const auto moved = drive.move(1, shape, 90, 50);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->sourceID, "joystick/id1");
  // Both points are past the full travel of 27, so x stays 1 and there is no change to report.
  EXPECT_FALSE(drive.move(1, shape, 91, 50)) << "the same axes report nothing";
  EXPECT_FALSE(drive.move(2, shape, 10, 50));
  EXPECT_EQ(drive.end(1), (VirtualControllerAxesReport{"joystick/id1", 0, 0}));
  EXPECT_FALSE(drive.end(1));
  // The refused sequence may take the stick now that the first has ended, and it gets id2.
  EXPECT_FALSE(drive.begin(2, shape, 50, 50));
  EXPECT_EQ(drive.resetToCenter(), (VirtualControllerAxesReport{"joystick/id2", 0, 0})) << "also at the centre";

  // The flag marks the stick that only pushes up, for which left has no effect. No id is used up,
  // as the next push gets id3.
  EXPECT_FALSE(drive.accessibilityPush(ControllerDirection::left, true));
  EXPECT_EQ(drive.accessibilityPush(ControllerDirection::left, false),
            (VirtualControllerAxesReport{"accessibility/joystick/id3", -1, 0}));
  EXPECT_FALSE(drive.begin(5, shape, 90, 50)) << "a pushed stick takes no pointer";
}

TEST(VirtualControllerTexts, CutsKeepCharactersAndPointsAreLocaleFree) {
  EXPECT_EQ(virtualcontrollertexts::prefix("abcdefghijklmnopqrstuvwxyz", 20), "abcdefghijklmnopqrst");
  // Each of these characters takes three bytes in UTF-8, so a cut after 20 bytes would fall inside
  // the seventh one.
  EXPECT_EQ(virtualcontrollertexts::prefix("跳跃跳跃跳跃跳跃跳跃跳跃跳跃跳跃跳跃跳跃跳跃", 20), "跳跃跳跃跳跃跳跃跳跃跳跃跳跃跳跃跳跃跳跃");
  // The language is passed in, so the result does not depend on the locale of the process.
  EXPECT_EQ(virtualcontrollertexts::points(98, "en"), "98 points");
  EXPECT_EQ(virtualcontrollertexts::points(98, "zh-Hans"), "98 点");
}

} // namespace
