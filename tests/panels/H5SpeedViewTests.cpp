/*
 * Drives the speed panel through its real widgets and checks what it reports. A preset click, a
 * typed number, a slider move or a step ends in one selected percent, which the stepper and slider
 * both take on; the update callback runs only when that percent changes. Closing goes through a
 * separate callback and reports no percent. Only the backdrop test shows a window, because its
 * presses depend on the layout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../app/Shortcuts.h"
#include "PanelTaps.h"
#include "panels/TalvoH5SpeedView.h"
#include "support/FindWidget.h"

namespace {

// The callbacks capture this, so a Panel must stay where it was built. The recorders are declared
// before the view, so they exist before it and outlive it.
struct Panel {
  std::vector<int> updates;
  int dismissals = 0;
  TalvoH5SpeedView view;

  explicit Panel(std::int64_t seed)
      : view(seed, [this](int percent) { updates.push_back(percent); }, [this] { ++dismissals; }) {}

  Gtk::SpinButton& stepper() { return testsupport::namedWidget<Gtk::SpinButton>(view, "h5Speed.stepper"); }
  Gtk::Scale& slider() { return testsupport::namedWidget<Gtk::Scale>(view, "h5Speed.slider"); }
  Gtk::Label& valueLabel() { return testsupport::namedWidget<Gtk::Label>(view, "h5-speed-value"); }

  // Returns a list rather than one title, so that no mark and several marks can both be told from
  // one.
  std::vector<std::string> currentPresets() {
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < TalvoH5SpeedView::presets.size(); ++i) {
      if (view.presetButton(i).has_css_class("talvo-h5-current")) titles.push_back(view.presetButton(i).get_label());
    }
    return titles;
  }
};

std::size_t presetIndex(int percent) {
  for (std::size_t i = 0; i < TalvoH5SpeedView::presets.size(); ++i) {
    if (TalvoH5SpeedView::presets[i] == percent) return i;
  }
  // A percent that is no preset also gives 0, the index of 0.10x, so pass only listed values.
  return 0;
}

void slideTo(Gtk::Scale& scale, double value) {
  gboolean handled = FALSE;
  // GTK emits change-value for a user's move, with the raw value before any rounding; setting the
  // value directly would not emit it.
  g_signal_emit_by_name(scale.gobj(), "change-value", GTK_SCROLL_JUMP, value, &handled);
}

TEST(H5SpeedPanel, PresetsShowTheirLabelsAndReportOnlyChanges) {
  Panel panel(100);
  const char* titles[] = {"0.10x", "0.20x", "0.50x", "1.00x", "1.25x",  "1.50x",
                          "2.00x", "3.00x", "5.00x", "10.00x", "20.00x", "50.00x"};
  for (std::size_t i = 0; i < TalvoH5SpeedView::presets.size(); ++i) {
    EXPECT_EQ(panel.view.presetButton(i).get_label(), titles[i]);
  }
  EXPECT_EQ(panel.currentPresets(), std::vector<std::string>{"1.00x"});
  click(panel.view.presetButton(presetIndex(125)));
  click(panel.view.presetButton(presetIndex(125)));
  // Two clicks but one entry: the second finds 125 already selected.
  EXPECT_EQ(panel.updates, std::vector<int>{125});
  EXPECT_EQ(panel.valueLabel().get_text().raw(), "1.25x");
  EXPECT_EQ(panel.currentPresets(), std::vector<std::string>{"1.25x"});
  EXPECT_EQ(panel.slider().get_value(), 125);
  EXPECT_EQ(panel.stepper().get_value(), 125);
  EXPECT_EQ(panel.dismissals, 0);

  // A seed that is no preset marks none; a seed outside the range is clamped.
  EXPECT_TRUE(Panel(135).currentPresets().empty());
  Panel high(99999);
  EXPECT_EQ(high.view.selectedSpeed(), 5000);
  EXPECT_EQ(high.valueLabel().get_text().raw(), "50.00x");
  EXPECT_TRUE(high.updates.empty());
}

TEST(H5SpeedPanel, StepperSliderAndTypedInputReportClampedPercents) {
  struct Case {
    const char* control;
    double input;
    int shown;
  };
  // Each row starts where the previous one left the panel.
  const Case cases[] = {{"typed", 1234, 1235}, {"typed", 1232, 1230}, {"typed", 12, 10},  {"typed", 13, 15},
                        {"typed", 7, 10},      {"typed", 99999, 5000}, {"slider", 152.9, 150}, {"slider", 5003, 5000},
                        {"slider", 100, 100},  {"step", 105, 105}};
  Panel panel(100);
  std::vector<int> expected;
  int previous = 100;
  for (const auto& c : cases) {
    const std::string control = c.control;
    if (control == "typed") {
      // The cast avoids the decimals to_string writes for a double. The text counts only once
      // update() has read it.
      panel.stepper().set_text(std::to_string(static_cast<long long>(c.input)));
      panel.stepper().update();
    } else if (control == "slider") {
      // 152.9 ends at 150 because its fraction is dropped first; rounded to 153 it would end at
      // 155.
      slideTo(panel.slider(), c.input);
    } else {
      // The step starts from the 100 the last slider row left; this row's input serves only the
      // messages.
      panel.stepper().spin(Gtk::SpinType::STEP_FORWARD, 5);
    }
    EXPECT_EQ(panel.view.selectedSpeed(), c.shown) << control << " " << c.input;
    EXPECT_EQ(panel.stepper().get_value(), c.shown) << control << " " << c.input;
    EXPECT_EQ(panel.slider().get_value(), c.shown) << control << " " << c.input;
    // Moving one control also sets the other, which must not add a second report.
    if (c.shown != previous) expected.push_back(c.shown);
    previous = c.shown;
  }
  EXPECT_EQ(panel.updates, expected);

  // The stepper stops at both ends.
  Panel low(10);
  low.stepper().spin(Gtk::SpinType::STEP_BACKWARD, 5);
  EXPECT_EQ(low.view.selectedSpeed(), 10);
  EXPECT_TRUE(low.updates.empty());
}

TEST(H5SpeedPanel, EveryWayOfClosingOnlyDismisses) {
  Panel panel(150);
  click(testsupport::namedButton(panel.view, "h5Speed.close"));
  click(testsupport::namedButton(panel.view, "h5Speed.done"));
  EXPECT_TRUE(activateShortcut(panel.view, "Escape"));
  EXPECT_TRUE(activateShortcut(panel.view, "Return"));
  EXPECT_EQ(panel.dismissals, 4);
  EXPECT_TRUE(panel.updates.empty());
}

TEST(H5SpeedPanel, APressOnTheBackdropDismissesAndOneOnTheCardDoesNot) {
  Panel panel(150);
  Gtk::Window window;
  ASSERT_TRUE(showInWindow(window, panel.view, panel.view.layer(), 800, 600));
  // The card: 520 × 440, centred, so x 140…660 and y 80…520.
  pressAt(panel.view.layer(), 400, 300);
  pressAt(panel.view.layer(), 141, 81);
  EXPECT_EQ(panel.dismissals, 0);
  pressAt(panel.view.layer(), 400, 560);
  EXPECT_EQ(panel.dismissals, 1);
  EXPECT_TRUE(panel.updates.empty());
  // The window is destroyed before the panel that owns the view, so the child is detached first.
  window.unset_child();
}

TEST(H5SpeedPanel, CardKeepsItsMarginAndLimits) {
  struct Case {
    int width, height;
    PanelSize expected;
  };
  // The card leaves 32 free in each direction: 300 - 32 = 268 and 400 - 32 = 368, while 20 - 32
  // stops at 0.
  const Case cases[] = {{600, 300, {520, 268}}, {400, 1000, {368, 440}}, {20, 20, {0, 0}}};
  for (const auto& c : cases) EXPECT_EQ(h5SpeedCardSize(c.width, c.height), c.expected) << c.width;
}

} // namespace
