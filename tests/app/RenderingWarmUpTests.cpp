#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>

#include "app/style/RenderingWarmUp.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"

namespace {

using namespace std::chrono_literals;

TEST(RenderingWarmUp, RunsOnceTheWindowHasPaintedAndStopsWithIt) {
  // Nothing runs before the window is shown and painted.
  auto window = std::make_unique<Gtk::Window>();
  auto warmUp = std::make_unique<app::RenderingWarmUp>(*window);
  testsupport::spinFor(100ms);
  EXPECT_FALSE(warmUp->finished());
  window->present();
  EXPECT_TRUE(testsupport::spinUntil([&] { return warmUp->finished(); }));
  warmUp.reset();
  window.reset();

  // A window closed halfway leaves no step to run on it.
  auto closing = std::make_unique<Gtk::Window>();
  auto unfinished = std::make_unique<app::RenderingWarmUp>(*closing);
  closing->present();
  ASSERT_TRUE(testsupport::spinUntil([&] { return closing->get_mapped(); }));
  unfinished.reset();
  closing.reset();
  testsupport::spinFor(300ms);
}

// The window's page comes first: the turns wait while it loads, and no longer
// than their longest hold for a page that never ends loading.
TEST(RenderingWarmUp, WaitsForTheWindowsPageForALimitedTime) {
  bool loading = true;
  Gtk::Window settling, endless;
  app::RenderingWarmUp settlingWarmUp(settling, {}, [&] { return loading; });
  app::RenderingWarmUp endlessWarmUp(endless, {}, [] { return true; });
  const auto shown = std::chrono::steady_clock::now();
  for (auto* window : {&settling, &endless}) {
    window->present();
    ASSERT_TRUE(testsupport::spinUntil([&] { return window->get_mapped(); }));
    ASSERT_TRUE(testsupport::waitForPaintedFrame(*window));
  }
  testsupport::spinFor(500ms);
  EXPECT_FALSE(settlingWarmUp.finished());
  EXPECT_FALSE(endlessWarmUp.finished());

  loading = false;
  EXPECT_TRUE(testsupport::spinUntil([&] { return settlingWarmUp.finished(); }));
  EXPECT_FALSE(endlessWarmUp.finished());
  EXPECT_TRUE(testsupport::spinUntil([&] { return endlessWarmUp.finished(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - shown, app::RenderingWarmUp::longestHold);
}

} // namespace
