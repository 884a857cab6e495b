/*
 * Drives the toolbar's press, swipe and list-editing models directly, with invented times and
 * distances and no widgets. A press tracker takes press, move and release and gives its verdict on
 * release. A swipe tracker asks the window through a callback before it moves, then reports on
 * dragEnded where to settle, and stays busy until settled is called. The editor list keeps the
 * order of actions and applies adding, removing and dragging to it.
 */
#include <gtest/gtest.h>

#include "chrome/addresstoolbar/AddressSwipeTracker.h"
#include "chrome/addresstoolbar/ToolbarEditorList.h"
#include "chrome/addresstoolbar/ToolbarPressTracker.h"

namespace {

using A = TalvoToolbarAction;
using std::chrono::milliseconds;

} // namespace

TEST(ToolbarPress, OutcomeIsDecidedOnRelease) {
  const struct {
    int heldFor;
    double moved;
    std::optional<ToolbarPressOutcome> outcome;
  } cases[] = {
      {100, 0, ToolbarPressOutcome::tap},       {549, 0, ToolbarPressOutcome::tap},
      {550, 0, ToolbarPressOutcome::longPress}, {2000, 0, ToolbarPressOutcome::longPress},
      {100, 11, std::nullopt},                  {900, 11, std::nullopt},
      {900, 10, ToolbarPressOutcome::longPress},
  };
  for (const auto& c : cases) {
    ToolbarPressTracker press;
    // Starting at 1000 ms shows that the held time is a difference: a release at 1549 is 549 ms
    // and a tap, one at 1550 is a long press.
    press.press(milliseconds(1000), 5, 5);
    // Ten points of movement are still tolerated; eleven void the press however long it lasted.
    press.move(5 + c.moved, 5);
    EXPECT_EQ(press.release(milliseconds(1000 + c.heldFor)), c.outcome) << c.heldFor << " " << c.moved;
    EXPECT_EQ(press.phase(), ToolbarPressTracker::Phase::idle);
  }
  ToolbarPressTracker press;
  EXPECT_EQ(press.release(milliseconds(10)), std::nullopt); // a release without press
  press.press(milliseconds(0), 0, 0);
  press.cancel();
  EXPECT_EQ(press.release(milliseconds(700)), std::nullopt);
  // The page information's shorter press.
  ToolbarPressTracker info(ToolbarPressRules{milliseconds(500)});
  info.press(milliseconds(0), 0, 0);
  EXPECT_EQ(info.release(milliseconds(500)), ToolbarPressOutcome::longPress);
}

namespace {

// The callback captures this, so a copied or moved Swipe would still report to the old object. The
// test cases build a fresh one in place instead.
struct Swipe {
  AddressSwipeTracker tracker;
  std::vector<bool> asked;
  bool accepts = true;
  AddressSwipeTracker::Context context{150, true, false, [this](bool next) {
                                         asked.push_back(next);
                                         return accepts;
                                       }};
};

} // namespace

TEST(AddressSwipe, CommitsBeyondSeventyTwoPointsAndClampsToTheWidth) {
  const struct {
    double dx;
    bool committed;
    double target;
  } cases[] = {{-80, true, -150}, {-72, false, 0}, {73, true, 150}, {-200, true, -150}, {40, false, 0}};
  for (const auto& c : cases) {
    Swipe s;
    s.tracker.dragBegan();
    const auto offset = s.tracker.dragChanged(c.dx, 3, s.context);
    ASSERT_TRUE(offset);
    // The offset follows the finger up to the width: -200 gives -150, while -80 stays -80.
    EXPECT_EQ(*offset, std::clamp(c.dx, -150.0, 150.0));
    const auto settling = s.tracker.dragEnded(150);
    ASSERT_TRUE(settling);
    EXPECT_EQ(settling->committed, c.committed) << c.dx;
    // A committed swipe settles a full width away in the direction of the drag, any other returns
    // to 0. Exactly 72 points is not enough: -72 springs back, 73 commits.
    EXPECT_EQ(settling->targetOffset, c.target) << c.dx;
    EXPECT_EQ(settling->duration, c.committed ? milliseconds(160) : milliseconds(140));
    EXPECT_EQ(s.asked, std::vector<bool>{c.dx < 0});
    EXPECT_TRUE(s.tracker.suppressesTap());
    s.tracker.settled();
    EXPECT_EQ(s.tracker.phase(), AddressSwipeTracker::Phase::idle);
    EXPECT_EQ(s.tracker.offset(), 0);
  }
}

TEST(AddressSwipe, VerticalShortRefusedOrDisabledDragsMoveNothing) {
  {
    Swipe s; // under the minimum distance, then a diagonal
    EXPECT_FALSE(s.tracker.dragChanged(-8, 0, s.context));
    // As far down as across does not count as horizontal, so no swipe starts and taps stay
    // allowed.
    EXPECT_FALSE(s.tracker.dragChanged(-20, 20, s.context));
    EXPECT_FALSE(s.tracker.suppressesTap());
    EXPECT_FALSE(s.tracker.dragEnded(150));
  }
  for (const auto disable : {0, 1, 2}) {
    Swipe s;
    s.context.canSwipeTabs = disable != 0;
    s.context.isAddressFocused = disable == 1;
    s.accepts = disable != 2; // 2: the window refuses (one tab)
    EXPECT_FALSE(s.tracker.dragChanged(-90, 0, s.context)) << disable;
    EXPECT_TRUE(s.tracker.suppressesTap());
    EXPECT_FALSE(s.tracker.dragEnded(150)) << disable; // no endAddressSwipe follows
    // No settling follows a refused drag, so settled will not clear the suppression; it has to be
    // released explicitly.
    s.tracker.releaseTapSuppression();
    EXPECT_FALSE(s.tracker.suppressesTap());
  }
  {
    Swipe s; // reversing is asked again; a refusal keeps the old direction and offset
    ASSERT_TRUE(s.tracker.dragChanged(-60, 0, s.context));
    s.accepts = false;
    EXPECT_FALSE(s.tracker.dragChanged(30, 0, s.context));
    EXPECT_EQ(s.asked, (std::vector<bool>{true, false}));
    EXPECT_EQ(s.tracker.offset(), -60);
    EXPECT_EQ(s.tracker.targetsNextTab(), true);
    const auto settling = s.tracker.dragEnded(150);
    ASSERT_TRUE(settling);
    // The offset kept from before the refusal, 60 points, is short of the commit distance.
    EXPECT_FALSE(settling->committed);
  }
}

TEST(ToolbarEditorList, AddsInTheMiddleRemovesAndMovesByDrag) {
  ToolbarEditorList list({A::address, A::downloads, A::tabs, A::more});
  // The new action lands at size / 2: index 2 of four here, and index 0 of one in the onlyMore
  // case, which leaves more at the end.
  EXPECT_TRUE(list.add(A::home));
  EXPECT_EQ(list.actions(), (TalvoToolbarActionList{A::address, A::downloads, A::home, A::tabs, A::more}));
  EXPECT_FALSE(list.add(A::home));
  EXPECT_FALSE(list.add(A::savePage));
  EXPECT_FALSE(list.remove(A::more));
  EXPECT_TRUE(list.remove(A::address));
  EXPECT_EQ(std::ranges::count(list.availableActions(), A::address), 1);
  EXPECT_EQ(std::ranges::count(list.availableActions(), A::savePage), 0);

  ToolbarEditorList onlyMore({A::more});
  onlyMore.add(A::back);
  EXPECT_EQ(onlyMore.actions(), (TalvoToolbarActionList{A::back, A::more}));

  const struct {
    A dragged, target;
    TalvoToolbarActionList order;
  } drags[] = {
      {A::back, A::home, {A::forward, A::home, A::back, A::more}},
      {A::more, A::forward, {A::back, A::more, A::forward, A::home}},
      {A::home, A::home, {A::back, A::forward, A::home, A::more}},
      {A::tabs, A::home, {A::back, A::forward, A::home, A::more}},
  };
  // The dragged action takes the target's index: back moves from 0 to 2, more from 3 to 1.
  // Dragging onto itself, or dragging an action that is not in the list, changes nothing.
  for (const auto& d : drags) {
    ToolbarEditorList four({A::back, A::forward, A::home, A::more});
    four.dragEntered(d.dragged, d.target);
    EXPECT_EQ(four.actions(), d.order) << toRaw(d.dragged) << " over " << toRaw(d.target);
  }

  ToolbarEditorList spaced({A::back, A::spacer1, A::time, A::spacer2, A::more});
  // Back and more at 46 and time at 55 take 147, and the two spacers share the remaining 253. Once
  // the address is in the list, spacers fall to a fixed 46.
  EXPECT_EQ(spaced.spacerWidth(400), 126.5);
  spaced.add(A::address);
  EXPECT_EQ(spaced.spacerWidth(400), 46);
}
