// The page's plain rules with the tables they were given: swipes, the start
// and release of a vertical drag, the tap zones of one and two pages, and the
// click guard's tap recognition and the wheel's notches with a clock the test
// moves.
#include <gtest/gtest.h>

#include "reader/textreader/pages/ReaderPageGestures.h"
#include "reader/textreader/pages/ReaderPageTapRecognizer.h"
#include "reader/textreader/pages/ReaderPageTransition.h"
#include "reader/textreader/pages/ReaderWheelPaging.h"
#include "support/ManualGestureClock.h"

namespace {

using namespace reader;

TEST(PageRules, SwipesTurnOnlyWhenClearlyHorizontalAndFarEnough) {
  struct Case {
    ReaderSize translation;
    ReaderSize predicted;
    ReaderSwipeDirection expected;
  };
  const Case cases[] = {
      {{-29, 0}, {-29, 0}, ReaderSwipeDirection::none},
      {{-30, 24}, {-30, 24}, ReaderSwipeDirection::forward},
      {{-30, 25}, {-30, 25}, ReaderSwipeDirection::none},
      {{30, 0}, {30, 0}, ReaderSwipeDirection::backward},
      // A short movement with a far predicted end turns, with the end's sign.
      {{-10, 0}, {-80, 0}, ReaderSwipeDirection::forward},
      {{10, 2}, {60, 4}, ReaderSwipeDirection::backward},
      // The vertical side counts its larger value too.
      {{-40, 5}, {-40, 40}, ReaderSwipeDirection::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.translation.width << "," << c.translation.height << " / "
                                      << c.predicted.width << "," << c.predicted.height);
    EXPECT_EQ(readerSwipeDirection(c.translation, c.predicted), c.expected);
    // A book read from right to left turns the other way.
    const auto mirrored = c.expected == ReaderSwipeDirection::forward    ? ReaderSwipeDirection::backward
                          : c.expected == ReaderSwipeDirection::backward ? ReaderSwipeDirection::forward
                                                                         : ReaderSwipeDirection::none;
    EXPECT_EQ(readerSwipeDirection(c.translation, c.predicted, true), mirrored);
  }
}

TEST(PageRules, VerticalDragsStartCommitAndDamp) {
  EXPECT_FALSE(verticalDragStarts({0, 10}));
  EXPECT_TRUE(verticalDragStarts({0, 10.5}));
  EXPECT_FALSE(verticalDragStarts({27, 30}));
  EXPECT_TRUE(verticalDragStarts({27, 32}));
  EXPECT_TRUE(verticalDragStarts({0, -11}));

  EXPECT_DOUBLE_EQ(verticalDragOffset(50, true), 50);
  EXPECT_DOUBLE_EQ(verticalDragOffset(50, false), 50 * 0.28);
  // A slow release after 40 points snaps back; a flick predicted to 80 commits.
  EXPECT_FALSE(verticalDragCommits(-40, -40, true));
  EXPECT_TRUE(verticalDragCommits(-40, -80, true));
  EXPECT_TRUE(verticalDragCommits(44, 44, true));
  EXPECT_FALSE(verticalDragCommits(200, 400, false));

  const auto predicted = predictedTranslation({-10, 5}, {-500, 100});
  EXPECT_DOUBLE_EQ(predicted.width, -70);
  EXPECT_DOUBLE_EQ(predicted.height, 17);
}

TEST(PageRules, TapZonesSpanTheWholeSpread) {
  struct Case {
    std::int64_t slot;
    std::int64_t spreadCount;
    ReaderPoint location;
    double gap;
    ReaderPageTapAction expected;
  };
  const ReaderSize page{300, 600};
  const Case cases[] = {
      {0, 1, {99, 10}, 0, ReaderPageTapAction::backward},
      {0, 1, {100, 480}, 0, ReaderPageTapAction::controls},
      {0, 1, {100, 481}, 0, ReaderPageTapAction::forward},
      {0, 1, {200, 10}, 0, ReaderPageTapAction::forward},
      // Two pages 32 apart: the spread is 632 wide.
      {1, 2, {50, 100}, 32, ReaderPageTapAction::controls},
      {1, 2, {100, 100}, 32, ReaderPageTapAction::forward},
      {0, 2, {200, 100}, 32, ReaderPageTapAction::backward},
      {1, 2, {50, 590}, 32, ReaderPageTapAction::forward},
      // A slot past the spread counts as its last page; no spread count as one page.
      {5, 2, {10, 10}, 32, ReaderPageTapAction::controls},
      {0, 0, {250, 10}, -4, ReaderPageTapAction::forward},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "slot " << c.slot << " of " << c.spreadCount << " at " << c.location.x << ","
                                      << c.location.y);
    EXPECT_EQ(pagedTapAction(c.slot, c.spreadCount, c.location, page, c.gap, false), c.expected);
  }
  EXPECT_EQ(pagedTapAction(0, 1, {10, 10}, page, 0, true), ReaderPageTapAction::autoPageSettings);

  // Right to left: slot 0 is the right page, the left third turns forward.
  const Case rightToLeft[] = {
      {0, 1, {99, 10}, 0, ReaderPageTapAction::forward},    {0, 1, {200, 10}, 0, ReaderPageTapAction::backward},
      {1, 2, {100, 100}, 32, ReaderPageTapAction::forward}, {0, 2, {200, 100}, 32, ReaderPageTapAction::backward},
      {0, 2, {10, 100}, 32, ReaderPageTapAction::controls},
  };
  for (const auto& c : rightToLeft) {
    SCOPED_TRACE(::testing::Message() << "right to left, slot " << c.slot << " at " << c.location.x);
    EXPECT_EQ(pagedTapAction(c.slot, c.spreadCount, c.location, page, c.gap, false, true), c.expected);
  }
}

TEST(PageRules, ModesGiveTheirTransitionsAndEasingsEndWhereTheyShould) {
  EXPECT_EQ(pageTransition(ReaderPageTurnMode::direct), ReaderPageTransition::none);
  EXPECT_EQ(pageTransition(ReaderPageTurnMode::cover), ReaderPageTransition::cover);
  EXPECT_EQ(pageTransition(ReaderPageTurnMode::curl), ReaderPageTransition::none);
  EXPECT_EQ(pageTransition(ReaderPageTurnMode::vertical), ReaderPageTransition::vertical);
  for (auto ease : {easeOut, easeInOut}) {
    EXPECT_DOUBLE_EQ(ease(0), 0);
    EXPECT_DOUBLE_EQ(ease(1), 1);
    EXPECT_DOUBLE_EQ(ease(2), 1);
    EXPECT_GT(ease(0.6), ease(0.4));
  }
}

// A recognizer on a clock the test moves; every tap it reports is kept.
struct Recognizer {
  testsupport::ManualGestureClock clock;
  std::vector<ReaderPoint> taps;
  ReaderPageTapRecognizer recognizer{[this](ReaderPoint at) { taps.push_back(at); }, clock.clock(),
                                     ReaderPageTapRecognizer::Timing{std::chrono::milliseconds(400), 5, 8}};

  void click(ReaderPoint at, GdkModifierType modifiers = GdkModifierType(0), bool selection = false) {
    recognizer.pressed({at, modifiers, false, false, selection});
    recognizer.released(at, selection);
  }
};

TEST(PageRules, ASingleClickCountsOnceTheDoubleClickTimePassed) {
  Recognizer r;
  r.click({10, 20});
  EXPECT_TRUE(r.taps.empty()) << "a second click could still come";
  r.clock.advance(0.39);
  EXPECT_TRUE(r.taps.empty());
  r.clock.advance(0.02);
  ASSERT_EQ(r.taps.size(), 1u);
  EXPECT_EQ(r.taps[0], (ReaderPoint{10, 20}));
}

TEST(PageRules, TheClickGuardRefusesWhatIsNoPageTap) {
  struct Case {
    const char* name;
    std::function<void(Recognizer&)> act;
    std::size_t taps;
  };
  const std::vector<Case> cases{
      {"control-click",
       [](Recognizer& r) {
         r.click({10, 10}, GDK_CONTROL_MASK);
       },
       0},
      {"shift, alt and super",
       [](Recognizer& r) {
         for (auto m : {GDK_SHIFT_MASK, GDK_ALT_MASK, GDK_SUPER_MASK}) r.click({10, 10}, m);
       },
       0},
      {"caps lock does not matter",
       [](Recognizer& r) {
         r.click({10, 10}, GDK_LOCK_MASK);
       },
       1},
      {"double click",
       [](Recognizer& r) {
         r.click({10, 10});
         r.clock.advance(0.1);
         r.click({11, 11});
       },
       0},
      {"triple click",
       [](Recognizer& r) {
         r.click({10, 10});
         r.clock.advance(0.1);
         r.click({10, 10});
         r.clock.advance(0.1);
         r.click({10, 10});
       },
       0},
      {"two clicks far apart are two taps",
       [](Recognizer& r) {
         r.click({10, 10});
         r.clock.advance(0.1);
         r.click({200, 10});
       },
       2},
      {"clicks slower than the double-click time",
       [](Recognizer& r) {
         r.click({10, 10});
         r.clock.advance(0.5);
         r.click({10, 10});
       },
       2},
      {"a click into selected text clears it, no tap",
       [](Recognizer& r) {
         r.click({10, 10}, GdkModifierType(0), true);
       },
       0},
      {"a drag that selects",
       [](Recognizer& r) {
         r.recognizer.pressed({{10, 10}});
         r.recognizer.released({120, 10}, true);
       },
       0},
      {"a drag past the threshold",
       [](Recognizer& r) {
         r.recognizer.pressed({{10, 10}});
         r.recognizer.released({10, 19}, false);
       },
       0},
      {"a control",
       [](Recognizer& r) {
         r.recognizer.pressed({{10, 10}, GdkModifierType(0), true});
         r.recognizer.released({10, 10}, false);
       },
       0},
      {"a link",
       [](Recognizer& r) {
         r.recognizer.pressed({{10, 10}, GdkModifierType(0), false, true});
         r.recognizer.released({10, 10}, false);
       },
       0},
      {"cancelled while waiting",
       [](Recognizer& r) {
         r.click({10, 10});
         r.recognizer.cancel();
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recognizer r;
    c.act(r);
    r.clock.advance(1);
    EXPECT_EQ(r.taps.size(), c.taps);
  }
}

} // namespace

namespace {

struct Wheel {
  testsupport::ManualGestureClock clock;
  std::vector<bool> turns;
  std::vector<double> stripMoves;
  bool stripShown = false;
  bool allowed = true;
  reader::ReaderWheelPaging paging{{.allowed = [this] { return allowed; },
                                    .turn =
                                        [this](bool forward) {
                                          turns.push_back(forward);
                                          return true;
                                        },
                                    .scrollStrip =
                                        [this](double points) {
                                          if (stripShown) stripMoves.push_back(points);
                                          return stripShown;
                                        }},
                                   clock.clock()};
};

} // namespace

TEST(PageRules, TheWheelTurnsAPagePerNotchAndABurstGoesIntoTheTurnItStarted) {
  Wheel w;
  // One notch down turns forward, one up back; a tilt to the right forward.
  w.paging.scrolled(0, 1);
  w.clock.advance(0.2);
  w.paging.scrolled(0, -1);
  w.clock.advance(0.2);
  w.paging.scrolled(1, 0);
  EXPECT_EQ(w.turns, (std::vector<bool>{true, false, true}));

  // A hundred notches in a second: one turn per settle, not one per notch.
  w.turns.clear();
  w.clock.advance(1);
  for (int notch = 0; notch < 100; ++notch) {
    w.paging.scrolled(0, 1);
    w.clock.advance(0.01);
  }
  EXPECT_GE(w.turns.size(), 6u);
  EXPECT_LE(w.turns.size(), 8u);
  EXPECT_TRUE(std::ranges::all_of(w.turns, [](bool forward) { return forward; }));
  // Turning the other way is never held back.
  w.turns.clear();
  w.paging.scrolled(0, -1);
  EXPECT_EQ(w.turns, (std::vector<bool>{false}));

  // A smooth wheel's parts of a notch add up to one turn; a part the other way starts again.
  w.turns.clear();
  w.clock.advance(1);
  w.paging.scrolled(0, 0.5);
  w.paging.scrolled(0, 0.25);
  EXPECT_TRUE(w.turns.empty());
  w.paging.scrolled(0, 0.25);
  EXPECT_EQ(w.turns, (std::vector<bool>{true}));
  w.clock.advance(1);
  w.paging.scrolled(0, 0.75);
  w.paging.scrolled(0, -0.5);
  w.paging.scrolled(0, 0.5);
  EXPECT_EQ(w.turns.size(), 1u);

  // The strip, while shown, is scrolled instead; nothing happens while a panel covers the pages.
  w.stripShown = true;
  w.paging.scrolled(0, 2);
  w.paging.scrolled(0, -1);
  EXPECT_EQ(w.stripMoves,
            (std::vector<double>{2 * ReaderWheelPaging::stripPointsPerNotch, -ReaderWheelPaging::stripPointsPerNotch}));
  w.stripShown = false;
  w.allowed = false;
  w.clock.advance(1);
  EXPECT_FALSE(w.paging.scrolled(0, 1));
  EXPECT_EQ(w.turns.size(), 1u);
}
