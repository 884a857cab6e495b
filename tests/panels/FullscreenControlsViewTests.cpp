// The fullscreen controls and their back command through the real widgets:
// the ball's drag on its gesture, clicks on the ball and the menu, the
// capture's key shortcuts and edge drag, with a clock of the test's own for
// the taps after a drag, the 1.2 s window and the hint's 2 s.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../app/Shortcuts.h"
#include "PanelTaps.h"
#include "panels/fullscreen/TalvoFullscreenControls.h"
#include "support/FindWidget.h"
#include "support/ManualGestureClock.h"

namespace {

using Log = std::vector<std::string>;
using testsupport::ManualGestureClock;
using testsupport::namedButton;
using testsupport::namedWidget;

void dragBy(Gtk::GestureDrag& gesture, double x, double y, const std::vector<std::pair<double, double>>& steps) {
  g_signal_emit_by_name(gesture.gobj(), "drag-begin", x, y);
  for (const auto& [dx, dy] : steps) g_signal_emit_by_name(gesture.gobj(), "drag-update", dx, dy);
  const auto last = steps.empty() ? std::pair<double, double>{0, 0} : steps.back();
  g_signal_emit_by_name(gesture.gobj(), "drag-end", last.first, last.second);
}

// A release at (x, y) on every click gesture of the widget.
void releaseAt(Gtk::Widget& widget, double x, double y) {
  GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_GESTURE_CLICK(object)) g_signal_emit_by_name(object, "released", 1, x, y);
    g_object_unref(object);
  }
  g_object_unref(controllers);
}

struct Shown : TalvoFullscreenControlsOwner {
  Log log;
  ManualGestureClock time;
  Gtk::Window window;
  TalvoFullscreenControls controls;

  explicit Shown(int percent = 100) : controls(*this, {.accelerationPercent = percent}, time.clock()) {}

  void run(FullscreenMenuEntry entry) override {
    static const std::map<FullscreenMenuEntry, std::string> names{
        {FullscreenMenuEntry::exit, "exitFullscreen"},
        {FullscreenMenuEntry::home, "goHome"},
        {FullscreenMenuEntry::back, "goBack"},
        {FullscreenMenuEntry::refresh, "reload"},
        {FullscreenMenuEntry::downloads, "showDownloads"},
        {FullscreenMenuEntry::acceleration, "showAcceleration"}};
    // Each action also notes whether the menu had closed before it ran.
    log.push_back(names.at(entry) + (controls.state().isMenuOpen ? " (menu open)" : ""));
  }
  bool show() { return showInWindow(window, controls, controls, 1000, 700); }
  void tapBall() { click(namedButton(controls, "fullscreen.touchBall")); }
  bool back(const char* key = "Escape") { return activateShortcut(controls.backCommandCapture(), key); }
};

TEST(FullscreenControlsView, TheBallDragsFromItsDefaultPlaceAndIgnoresTapsJustAfter) {
  Shown shown;
  ASSERT_TRUE(shown.show());
  auto& state = shown.controls.state();
  ASSERT_EQ(state.ballLocation, (TouchBallPoint{954, 322}));
  EXPECT_EQ(namedButton(shown.controls, "fullscreen.touchBall").get_allocation().get_x(), 954 - 26);

  // A press beside the ball drags nothing; a movement under 4 is no drag yet.
  dragBy(shown.controls.ballDragForTesting(), 500, 300, {{-100, 10}});
  dragBy(shown.controls.ballDragForTesting(), 954, 322, {{3, 0}});
  EXPECT_EQ(state.ballLocation, (TouchBallPoint{954, 322}));

  // The whole translation from where it went down, kept 36 inside the area.
  dragBy(shown.controls.ballDragForTesting(), 954, 322, {{-100, 10}, {-400, 20}});
  EXPECT_EQ(state.ballLocation, (TouchBallPoint{554, 342}));
  TALVO_WAIT_UNTIL(namedButton(shown.controls, "fullscreen.touchBall").get_allocation().get_x() == 554 - 26);
  dragBy(shown.controls.ballDragForTesting(), 554, 342, {{900, 900}});
  EXPECT_EQ(state.ballLocation, (TouchBallPoint{964, 664}));
  TALVO_WAIT_UNTIL(namedButton(shown.controls, "fullscreen.touchBall").get_allocation().get_y() == 664 - 26);

  // Within 0.35 s of the drag a click does nothing; after it, it opens the menu.
  shown.time.advance(0.34);
  shown.tapBall();
  EXPECT_FALSE(state.isMenuOpen);
  shown.time.advance(0.02);
  shown.tapBall();
  EXPECT_TRUE(state.isMenuOpen);
  EXPECT_TRUE(namedWidget<Gtk::Widget>(shown.controls, "fullscreen.menu").get_visible());
  EXPECT_FALSE(namedButton(shown.controls, "fullscreen.touchBall").get_visible());
  EXPECT_TRUE(shown.controls.backCommandCapture().get_visible());
  EXPECT_TRUE(shown.log.empty());
}

TEST(FullscreenControlsView, EachMenuEntryClosesTheMenuThenCallsItsHandlerOnce) {
  const std::pair<FullscreenMenuEntry, const char*> cases[] = {
      {FullscreenMenuEntry::exit, "exitFullscreen"},
      {FullscreenMenuEntry::home, "goHome"},
      {FullscreenMenuEntry::back, "goBack"},
      {FullscreenMenuEntry::refresh, "reload"},
      {FullscreenMenuEntry::downloads, "showDownloads"},
      {FullscreenMenuEntry::acceleration, "showAcceleration"},
  };
  Shown shown;
  ASSERT_TRUE(shown.show());
  for (const auto& [entry, handler] : cases) {
    shown.log.clear();
    shown.tapBall();
    ASSERT_TRUE(shown.controls.state().isMenuOpen);
    click(shown.controls.entry(entry));
    EXPECT_EQ(shown.log, Log{handler});
    EXPECT_FALSE(shown.controls.state().isMenuOpen);
    EXPECT_TRUE(namedButton(shown.controls, "fullscreen.touchBall").get_visible());
  }
  // The backdrop closes the menu and calls nothing; so does a back command.
  shown.log.clear();
  shown.tapBall();
  releaseAt(shown.controls.backdrop(), 20, 20);
  EXPECT_FALSE(shown.controls.state().isMenuOpen);
  shown.tapBall();
  EXPECT_TRUE(shown.back());
  EXPECT_FALSE(shown.controls.state().isMenuOpen);
  EXPECT_TRUE(shown.log.empty());
}

TEST(FullscreenControlsView, TheSpeedEntryShowsItsLabelAndIsMarkedAwayFromNormalSpeed) {
  Shown shown(100);
  auto& entry = shown.controls.entry(FullscreenMenuEntry::acceleration);
  EXPECT_EQ(entry.get_name(), "fullscreen.acceleration");
  EXPECT_EQ(shown.controls.entryCorner(FullscreenMenuEntry::acceleration).get_text(), "1.00x");
  EXPECT_FALSE(entry.has_css_class("talvo-fs-marked"));
  TalvoFullscreenControlsInputs faster;
  faster.accelerationPercent = 125;
  shown.controls.update(faster);
  EXPECT_EQ(shown.controls.entryCorner(FullscreenMenuEntry::acceleration).get_text(), "1.25x");
  EXPECT_TRUE(entry.has_css_class("talvo-fs-marked"));
  // No other entry is marked or shows a corner.
  for (auto other : TalvoFullscreenControls::entries) {
    if (other == FullscreenMenuEntry::acceleration) continue;
    EXPECT_FALSE(shown.controls.entry(other).has_css_class("talvo-fs-marked"));
    EXPECT_FALSE(shown.controls.entryCorner(other).get_visible());
  }
}

TEST(FullscreenControlsView, AHiddenBallComesBackWithTwoBackCommandsWithin1Point2Seconds) {
  Shown shown;
  ASSERT_TRUE(shown.show());
  auto& state = shown.controls.state();
  // With the ball shown the capture is away: the page gets its own keys.
  EXPECT_FALSE(shown.controls.backCommandCapture().get_visible());
  shown.controls.backCommand();
  EXPECT_EQ(shown.log, Log{"goBack"});
  shown.log.clear();

  shown.tapBall();
  click(namedButton(shown.controls, "fullscreen.hideBall"));
  EXPECT_TRUE(state.isBallHidden);
  EXPECT_FALSE(namedButton(shown.controls, "fullscreen.touchBall").get_visible());
  EXPECT_TRUE(namedWidget<Gtk::Widget>(shown.controls, "fullscreen.restoreHintToast").get_visible());
  ASSERT_TRUE(shown.controls.backCommandCapture().get_visible());
  // The capture takes the focus so the keys reach it.
  TALVO_WAIT_UNTIL(shown.controls.backCommandCapture().is_focus());

  // First command: the hint again. One more than 1.2 s later is a new first one.
  EXPECT_TRUE(shown.back("Escape"));
  EXPECT_TRUE(state.isBallHidden);
  shown.time.advance(1.21);
  EXPECT_TRUE(shown.back("<Control>bracketleft"));
  EXPECT_TRUE(state.isBallHidden);
  // Within 1.2 s: back, at its resolved place.
  shown.time.advance(1.0);
  EXPECT_TRUE(shown.back("Escape"));
  EXPECT_FALSE(state.isBallHidden);
  EXPECT_TRUE(namedButton(shown.controls, "fullscreen.touchBall").get_visible());
  EXPECT_FALSE(shown.controls.backCommandCapture().get_visible());
  EXPECT_EQ(state.ballLocation, (TouchBallPoint{954, 322}));
  EXPECT_TRUE(shown.log.empty()); // goBack only while the ball is shown
}

TEST(FullscreenControlsView, TheHintGoesTwoSecondsAfterItsLatestShowing) {
  Shown shown;
  ASSERT_TRUE(shown.show());
  shown.tapBall();
  click(namedButton(shown.controls, "fullscreen.hideBall")); // showing 1 at t
  shown.time.advance(1.5);
  EXPECT_TRUE(shown.back()); // showing 2 at t + 1.5
  shown.time.advance(0.6);   // the first timer runs out: a later showing keeps the hint up
  EXPECT_TRUE(namedWidget<Gtk::Widget>(shown.controls, "fullscreen.restoreHintToast").get_visible());
  shown.time.advance(1.3);
  EXPECT_TRUE(namedWidget<Gtk::Widget>(shown.controls, "fullscreen.restoreHintToast").get_visible());
  shown.time.advance(0.2);
  EXPECT_FALSE(namedWidget<Gtk::Widget>(shown.controls, "fullscreen.restoreHintToast").get_visible());
  EXPECT_EQ(shown.time.pendingTimers(), 0u);
}

TEST(FullscreenBackCommandCapture, KeysAndALeftEdgeDragEachGiveOneCommand) {
  int commands = 0;
  Gtk::Window window;
  TalvoFullscreenBackCommandCapture capture([&] { ++commands; });
  ASSERT_TRUE(showInWindow(window, capture, capture, 400, 300));
  TALVO_WAIT_UNTIL(capture.is_focus() && !capture.isFocusRequestPending());
  // Asking again while it holds the focus schedules nothing.
  capture.requestFocus();
  EXPECT_FALSE(capture.isFocusRequestPending());

  EXPECT_TRUE(activateShortcut(capture, "Escape"));
  EXPECT_TRUE(activateShortcut(capture, "<Control>bracketleft"));
  EXPECT_EQ(commands, 2);

  // Presses land on it only within 44 px of its left edge.
  EXPECT_TRUE(capture.contains(44, 150));
  EXPECT_FALSE(capture.contains(45, 150));
  EXPECT_EQ(capture.pick(44, 150), &capture);
  EXPECT_EQ(capture.pick(45, 150), nullptr);

  // An edge drag gives one command once it moves, however long it lasts.
  dragBy(capture.edgePanForTesting(), 10, 150, {{2, 0}, {30, 0}, {200, 5}, {260, 40}});
  EXPECT_EQ(commands, 3);
  // A press that is only a press is no pan; one farther in is not the capture's.
  dragBy(capture.edgePanForTesting(), 10, 150, {});
  dragBy(capture.edgePanForTesting(), 60, 150, {{100, 0}});
  EXPECT_EQ(commands, 3);

  // A replaced action is the one called.
  int replaced = 0;
  capture.setAction([&] { ++replaced; });
  EXPECT_TRUE(activateShortcut(capture, "Escape"));
  EXPECT_EQ(commands, 3);
  EXPECT_EQ(replaced, 1);
}

} // namespace
