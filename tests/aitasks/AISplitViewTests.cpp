// The split view in a shown window with two plain panes, driven through its
// own divider, buttons and gestures.
#include <gtest/gtest.h>

#include <memory>

#include "ai/split/TalvoAISplitView.h"
#include "aitasks/ControllerSignals.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"

using aitasktest::settle;
using testsupport::namedButton;
using testsupport::namedWidget;

namespace {

// Puts a split view with two labels into a shown window and checks where its panes, divider and
// buttons land as it is dragged, stepped, swapped, turned and shrunk. ShownSplit builds the
// window, and its helpers give positions in the split's own coordinates. Input arrives as signals
// on the view's controllers or as direct calls. The resulting state is compared at once, while a
// changed position is mostly waited for, because GTK lays widgets out on a later frame.
struct ShownSplit {
  Gtk::Label primary{"page"}, secondary{"pane"};
  int closes = 0;
  std::unique_ptr<TalvoAISplitView> split;
  Gtk::Window window;

  ShownSplit(TalvoAISplitAxis axis, int width, int height) {
    primary.set_name("test.primary");
    secondary.set_name("test.secondary");
    split = std::make_unique<TalvoAISplitView>(
        TalvoAISplitViewInputs{.initialAxis = axis, .bottomInset = 0, .close = [this] { ++closes; }}, primary,
        secondary);
    window.set_default_size(width, height);
    window.set_child(*split);
    window.present();
    // Every position the tests expect is worked out from this exact size, so nothing may be
    // measured before the split has been allocated it.
    EXPECT_TRUE(testsupport::spinUntil([&] { return split->get_width() == width && split->get_height() == height; }));
  }
  // The split was handed both labels by reference, so it is taken out of the window and destroyed
  // here, while the labels are still alive.
  ~ShownSplit() {
    window.unset_child();
    split.reset();
  }

  // Where a widget lies in the split.
  graphene_rect_t bounds(Gtk::Widget& widget) {
    graphene_rect_t rect{};
    EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), split->gobj(), &rect));
    return rect;
  }
  // The slot that holds a pane.
  graphene_rect_t slot(Gtk::Widget& pane) { return bounds(*pane.get_parent()); }
};

} // namespace

TEST(AISplitView, PanesDividerAndControlsSitWhereTheArrangementPutsThem) {
  ShownSplit shown(TalvoAISplitAxis::sideBySide, 1016, 600);
  auto page = shown.slot(shown.primary);
  auto pane = shown.slot(shown.secondary);
  // 1016 less the 16-point band leaves 1000, so at 0.5 each pane gets 500 and the second starts at
  // 500 + 16.
  EXPECT_FLOAT_EQ(page.origin.x, 0);
  EXPECT_FLOAT_EQ(page.size.width, 500);
  EXPECT_FLOAT_EQ(pane.origin.x, 516);
  EXPECT_FLOAT_EQ(pane.size.width, 500);
  const auto divider = shown.bounds(namedWidget<Gtk::Widget>(*shown.split, "ai.split.divider"));
  EXPECT_FLOAT_EQ(divider.origin.x, 500);
  EXPECT_FLOAT_EQ(divider.size.width, 16);

  // The control column keeps to the second pane's bottom-trailing corner, also after a swap and a turn.
  auto& controls = *namedButton(*shown.split, "ai.split.close").get_parent();
  // With a bottom inset of 0 the column ends 2 points before the pane's trailing edge and 55 above
  // its bottom: for a pane from 516 to 1016 and 600 high, at x 1014 and y 545.
  auto expectControlsAtPaneCorner = [&] {
    const auto slot = shown.slot(shown.secondary);
    const auto column = shown.bounds(controls);
    EXPECT_FLOAT_EQ(column.origin.x + column.size.width, slot.origin.x + slot.size.width - 2);
    EXPECT_FLOAT_EQ(column.origin.y + column.size.height, slot.origin.y + slot.size.height - 55);
  };
  expectControlsAtPaneCorner();

  // Two steps back of 0.1 each take the fraction from 0.5 to 0.3, so a swap gives the panes
  // visibly different widths.
  shown.split->stepDivider(-1);
  shown.split->stepDivider(-1);
  settle();
  aitasktest::holdPress(namedButton(*shown.split, "ai.split.orientation"));
  ASSERT_TRUE(shown.split->state().isSwapped);
  // Swapped at 0.3: the pane takes the 30 % first slot, the page the rest; the divider stays.
  TALVO_WAIT_UNTIL(shown.slot(shown.secondary).size.width == 300);
  EXPECT_FLOAT_EQ(shown.slot(shown.primary).origin.x, 316);
  EXPECT_FLOAT_EQ(shown.bounds(namedWidget<Gtk::Widget>(*shown.split, "ai.split.divider")).origin.x, 300);
  expectControlsAtPaneCorner();

  aitasktest::click(namedButton(*shown.split, "ai.split.orientation"));
  EXPECT_EQ(shown.split->state().axis, TalvoAISplitAxis::stacked);
  EXPECT_DOUBLE_EQ(shown.split->state().splitFraction, 0.5);
  EXPECT_TRUE(shown.split->state().isSwapped);
  // The turn put the fraction back to 0.5: 600 less the band is 584, half of it 292, and the page
  // follows at 292 + 16 = 308.
  TALVO_WAIT_UNTIL(shown.slot(shown.secondary).size.height == 292);
  EXPECT_FLOAT_EQ(shown.slot(shown.primary).origin.y, 308);
  expectControlsAtPaneCorner();

  aitasktest::click(namedButton(*shown.split, "ai.split.close"));
  TALVO_WAIT_UNTIL(shown.closes == 1);
}

TEST(AISplitView, TheDividerFollowsItsDragAndKeysWithinTheBounds) {
  ShownSplit shown(TalvoAISplitAxis::sideBySide, 1016, 600);
  auto& divider = namedWidget<Gtk::Widget>(*shown.split, "ai.split.divider");
  EXPECT_TRUE(divider.get_focusable());
  EXPECT_EQ(divider.get_accessible_role(), Gtk::Accessible::Role::SEPARATOR);

  // The band follows the pointer, so GTK reports later offsets from where the band now is.
  aitasktest::eachController(divider, GTK_TYPE_GESTURE_DRAG, [](GObject* gesture) {
    g_signal_emit_by_name(gesture, "drag-begin", 8.0, 300.0);
    g_signal_emit_by_name(gesture, "drag-update", 100.0, 0.0);
  });
  TALVO_WAIT_UNTIL(shown.bounds(divider).origin.x > 590);
  aitasktest::eachController(divider, GTK_TYPE_GESTURE_DRAG,
                             [](GObject* gesture) { g_signal_emit_by_name(gesture, "drag-update", 50.0, 0.0); });
  // No main loop has run since the second update, so the band still lies where the first one put
  // it. Its way so far plus the new offset is the whole drag: about 100 + 50.
  const double moved = shown.bounds(divider).origin.x - 500;
  EXPECT_GT(moved, 90);
  EXPECT_DOUBLE_EQ(shown.split->state().dragTranslation, 50 + moved);

  // Without a release only the drawn width changes: 101.6 of 1016 is 0.1, so the first pane shows
  // 0.6 of 1000 while the stored fraction stays 0.5.
  aitasktest::drag(divider, 101.6, 40, false);
  EXPECT_DOUBLE_EQ(shown.split->state().splitFraction, 0.5);
  TALVO_WAIT_UNTIL(shown.slot(shown.primary).size.width == 600);
  aitasktest::drag(divider, 5000, 0, false);
  TALVO_WAIT_UNTIL(shown.slot(shown.primary).size.width == 800);
  // The release stores the bounded fraction and clears the translation together, so the pane keeps
  // its 800 points instead of jumping.
  aitasktest::drag(divider, 5000, 0, true);
  EXPECT_DOUBLE_EQ(shown.split->state().splitFraction, 0.8);
  EXPECT_EQ(shown.split->state().dragTranslation, 0);
  EXPECT_FLOAT_EQ(shown.slot(shown.primary).size.width, 800);

  aitasktest::pressKey(divider, GDK_KEY_Left);
  EXPECT_NEAR(shown.split->state().splitFraction, 0.7, 1e-9);
  // Eight more steps from 0.7 would end at -0.1; the lower bound holds them at 0.2.
  for (int i = 0; i < 8; ++i) aitasktest::pressKey(divider, GDK_KEY_Left);
  EXPECT_NEAR(shown.split->state().splitFraction, 0.2, 1e-9);
  // Down steps forward even while the split is side by side.
  aitasktest::pressKey(divider, GDK_KEY_Down);
  EXPECT_NEAR(shown.split->state().splitFraction, 0.3, 1e-9);

  // Stacked, the drag reads the vertical offset.
  shown.split->toggleAxis();
  // The turn reset the fraction to 0.5, and -60 of 600 points takes off 0.1. Had the horizontal
  // 300 been read, the result would be 0.8.
  aitasktest::drag(divider, 300, -60, true);
  EXPECT_NEAR(shown.split->state().splitFraction, 0.4, 1e-9);
}

TEST(AISplitView, TheSwapIsAlsoAnItemOfTheOrientationButtonsMenu) {
  ShownSplit shown(TalvoAISplitAxis::stacked, 600, 700);
  aitasktest::pressKey(namedButton(*shown.split, "ai.split.orientation"), GDK_KEY_Menu);
  auto* swapMenu = testsupport::findWidget(*shown.split, "ai.split.swapMenu");
  ASSERT_NE(swapMenu, nullptr);
  EXPECT_TRUE(swapMenu->get_visible());
  ASSERT_TRUE(shown.split->activate_action("split.swap"));
  settle();
  EXPECT_TRUE(shown.split->state().isSwapped);
  EXPECT_EQ(shown.split->state().axis, TalvoAISplitAxis::stacked);
}

TEST(AISplitView, AnAreaNoLongerThanTheBandShowsNeitherPane) {
  ShownSplit shown(TalvoAISplitAxis::sideBySide, 400, 300);
  // Allocating by hand sets sizes the window might not grant, and no main loop runs in between to
  // lay the split out again. At 16 points the band takes everything and both panes get 0.
  shown.split->size_allocate(Gtk::Allocation(0, 0, 16, 300), -1);
  EXPECT_FALSE(shown.primary.get_parent()->get_child_visible());
  EXPECT_FALSE(shown.secondary.get_parent()->get_child_visible());
  shown.split->size_allocate(Gtk::Allocation(0, 0, 1, 1), -1);
  EXPECT_FALSE(shown.primary.get_parent()->get_child_visible());
  // Hiding must be undone by the next allocation with room, or a pane would stay gone after a
  // brief squeeze.
  shown.split->size_allocate(Gtk::Allocation(0, 0, 400, 300), -1);
  EXPECT_TRUE(shown.primary.get_parent()->get_child_visible());
  EXPECT_TRUE(shown.secondary.get_parent()->get_child_visible());
}
