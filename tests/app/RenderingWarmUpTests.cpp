#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>

#include "app/style/RenderingWarmUp.h"
#include "support/MainLoopWait.h"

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

} // namespace
