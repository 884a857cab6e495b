// The orientation picker through its widgets: where the panel hangs, which
// card carries the ring, and which handler each click calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../app/Shortcuts.h"
#include "PanelTaps.h"
#include "panels/TalvoOrientationView.h"
#include "support/FindWidget.h"

namespace {

using Log = std::vector<std::string>;
using testsupport::namedButton;

void releaseAt(Gtk::Widget& widget, double x, double y) {
  GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_GESTURE_CLICK(object)) g_signal_emit_by_name(object, "released", 1, x, y);
    g_object_unref(object);
  }
  g_object_unref(controllers);
}

TEST(OrientationPicker, ThePanelHangsFromTheTopWithWideOrNarrowInsets) {
  struct Case {
    double width, height;
    OrientationPanelFrame frame;
  };
  const Case cases[] = {
      {1000, 700, {true, 160, 38, 680}}, {700, 700, {false, 24, 174, 652}},  // a square is not wide
      {390, 844, {false, 24, 174, 342}}, {3000, 1000, {true, 160, 38, 720}}, // never wider than 720
      {300, 100, {true, 160, 38, 0}},    {40, 100, {false, 24, 174, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OrientationPanelFrame::of(c.width, c.height), c.frame) << c.width << "x" << c.height;
}

TEST(OrientationPicker, CardsReportTheirModeWithoutClosingAndTheRingFollowsTheWindow) {
  Log log;
  TalvoOrientationView picker(
      ScreenOrientationMode::portrait, [&](ScreenOrientationMode mode) { log.push_back(std::string(toRaw(mode))); },
      [&] { log.push_back("dismiss"); });
  Gtk::Window window;
  ASSERT_TRUE(showInWindow(window, picker, picker, 1000, 700));
  TALVO_WAIT_UNTIL(picker.panel().get_width() == 680);
  EXPECT_EQ(picker.panel().get_allocation().get_y(), 38);
  EXPECT_EQ(picker.panel().get_allocation().get_x(), 160);

  for (auto mode : allScreenOrientationModes) {
    EXPECT_EQ(picker.isCardSelected(mode), mode == ScreenOrientationMode::portrait);
    EXPECT_EQ(picker.card(mode).get_height(), 112);
  }
  // Every card calls select with its mode, the current one too; nothing closes.
  for (auto mode : allScreenOrientationModes) click(picker.card(mode));
  click(picker.card(ScreenOrientationMode::portrait));
  EXPECT_EQ(log, (Log{"automatic", "portrait", "landscape", "portrait"}));
  // The ring stays where the window's mode is, until the window passes another.
  EXPECT_TRUE(picker.isCardSelected(ScreenOrientationMode::portrait));
  picker.setMode(ScreenOrientationMode::landscape);
  EXPECT_TRUE(picker.isCardSelected(ScreenOrientationMode::landscape));
  EXPECT_FALSE(picker.isCardSelected(ScreenOrientationMode::portrait));
}

TEST(OrientationPicker, TheBackdropAndTheCloseButtonDismissButThePanelDoesNot) {
  Log log;
  TalvoOrientationView picker(
      ScreenOrientationMode::automatic, [&](ScreenOrientationMode mode) { log.push_back(std::string(toRaw(mode))); },
      [&] { log.push_back("dismiss"); });
  Gtk::Window window;
  ASSERT_TRUE(showInWindow(window, picker, picker, 600, 800)); // narrow: 24 at the sides, 174 above
  TALVO_WAIT_UNTIL(picker.panel().get_width() == 552);
  const auto panel = picker.panel().get_allocation();
  EXPECT_EQ(panel.get_y(), 174);

  // On the panel beside its cards: nothing. Above it, below it: dismiss.
  releaseAt(picker, panel.get_x() + 30, panel.get_y() + 10);
  EXPECT_TRUE(log.empty());
  releaseAt(picker, 300, 100);
  releaseAt(picker, 300, panel.get_y() + panel.get_height() + 20);
  click(namedButton(picker, "orientation.close"));
  EXPECT_EQ(log, (Log{"dismiss", "dismiss", "dismiss"}));
  // Escape belongs to nobody here.
  EXPECT_FALSE(activateShortcut(picker, "Escape"));
}

} // namespace
