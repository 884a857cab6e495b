/*
 * Checks three small pieces apart from one another: the day and night colours of the overlay
 * panels, the controller that holds and publishes the screen orientation mode, and the runtime
 * probes, which here have nothing to report. The controller test is one running sequence, so
 * adding or removing a call changes the signal count checked at its end.
 */
#include <gtest/gtest.h>

#include "app/colors/TalvoOverlayPanelColors.h"
#include "app/orientation/ScreenOrientationController.h"
#include "app/probes/UIKitRuntimeProbes.h"

namespace {

TEST(OverlayPanelColors, SchemePicksTheSetAndItsTransparentColour) {
  const auto night = TalvoOverlayPanelColors::forScheme(palvik::ColorScheme::dark);
  const auto day = TalvoOverlayPanelColors::forScheme(palvik::ColorScheme::light);
  EXPECT_TRUE(night.isNight);
  EXPECT_FALSE(day.isNight);
  // Both panels are opaque: the page must not show through a sheet's texts.
  EXPECT_EQ(night.panel.alpha, 1.0);
  EXPECT_EQ(day.panel.alpha, 1.0);
  EXPECT_NEAR(day.closeButton.alpha, 242.0 / 255.0, 1e-9);
  // The colour is rebuilt without its alpha, which was checked just above, so only red, green and
  // blue are compared.
  EXPECT_EQ((palvik::Rgba{day.closeButton.red, day.closeButton.green, day.closeButton.blue}),
            (palvik::Rgba{255, 255, 255}));
  EXPECT_EQ(night.icon, night.text);
  EXPECT_EQ(night.switchOff, night.border);
  EXPECT_EQ(night.closeButton, night.control);
  EXPECT_EQ(day.switchOff, day.border);
  EXPECT_EQ(day.accent, (palvik::Rgba{0, 96, 220}));
  // 242 / 255 is 0.94902, written to the style sheet with three decimals.
  EXPECT_NE(day.cssDefinitions("overlay").find("@define-color overlay_closeButton rgba(255,255,255,0.949);"),
            std::string::npos);
}

TEST(ScreenOrientation, ControllerStartsPortraitAndBindingMakesItAutomatic) {
  ScreenOrientationController controller;
  int published = 0;
  controller.modeChanged().connect([&](ScreenOrientationMode) { ++published; });
  EXPECT_EQ(controller.mode(), ScreenOrientationMode::portrait);
  controller.bind(std::nullopt);
  EXPECT_EQ(controller.mode(), ScreenOrientationMode::automatic);
  controller.setMode(ScreenOrientationMode::landscape);
  controller.setMode(ScreenOrientationMode::landscape);
  // Resetting returns to automatic, not to the portrait mode the controller started with.
  controller.resetMode(std::string("scene"));
  EXPECT_EQ(controller.mode(), ScreenOrientationMode::automatic);
  // Four calls since connecting, four signals: setting landscape a second time publishes again.
  EXPECT_EQ(published, 4);

  EXPECT_EQ(screenOrientationModeFromRaw("landscape"), ScreenOrientationMode::landscape);
  EXPECT_FALSE(screenOrientationModeFromRaw("auto"));
  EXPECT_FALSE(screenOrientationModeFromRaw("Landscape"));
  EXPECT_FALSE(screenOrientationModeFromRaw(""));
}

TEST(RuntimeProbes, AnswerNotAvailable) {
  bool called = false;
  auto interaction = UIKitRuntimeProbeMakeHingeInteraction([&](bool, double, long long) { called = true; });
  EXPECT_EQ(interaction, nullptr);
  // Must accept the null interaction that the probe above returned.
  UIKitRuntimeProbeSetHingeInteractionEnabled(interaction, true);
  Gtk::Box view;
  EXPECT_FALSE(UIKitRuntimeProbeReservedRegions(view, true, 1).has_value());
  EXPECT_FALSE(called);
}

} // namespace
