// The split's arrangement and the task cards' sizes: the pure rules the views draw.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai/split/TalvoAISplitLayout.h"
#include "ai/tasks/TalvoTaskCardLayout.h"

using Axis = TalvoAISplitAxis;

TEST(AISplitLayout, SlotsAndDividerFollowTheAxisTheFractionAndTheBand) {
  struct Case {
    Axis axis;
    double width, height, fraction, drag;
    TalvoAISplitRect first, divider, second;
  };
  const Case cases[] = {
      // A new side-by-side split of 1016 points: 500, the 16-point band, 500.
      {Axis::sideBySide, 1016, 600, 0.5, 0, {0, 0, 500, 600}, {500, 0, 16, 600}, {516, 0, 500, 600}},
      {Axis::stacked, 800, 1016, 0.5, 0, {0, 0, 800, 500}, {0, 500, 800, 16}, {0, 516, 800, 500}},
      {Axis::sideBySide, 1016, 600, 0.3, 0, {0, 0, 300, 600}, {300, 0, 16, 600}, {316, 0, 700, 600}},
      // Exactly the band: nothing is left for the panes.
      {Axis::sideBySide, 16, 300, 0.5, 0, {0, 0, 0, 300}, {0, 0, 16, 300}, {16, 0, 0, 300}},
      {Axis::stacked, 300, 10, 0.5, 0, {0, 0, 300, 0}, {0, 0, 300, 16}, {0, 16, 300, 0}},
      // A drag is a share of the whole length, band included.
      {Axis::sideBySide, 1016, 600, 0.5, 101.6, {0, 0, 600, 600}, {600, 0, 16, 600}, {616, 0, 400, 600}},
  };
  for (const auto& c : cases) {
    const auto frames = talvoAISplitFrames(c.axis, c.width, c.height, c.fraction, c.drag);
    EXPECT_EQ(frames.first, c.first) << c.width << "x" << c.height;
    EXPECT_EQ(frames.divider, c.divider) << c.width << "x" << c.height;
    EXPECT_EQ(frames.second, c.second) << c.width << "x" << c.height;
  }
}

TEST(AISplitLayout, DragsFarPastEitherEndStopAtTheBoundsWhileDraggingAndAfter) {
  for (double drag : {-100000.0, 100000.0, std::numeric_limits<double>::infinity()}) {
    const auto frames = talvoAISplitFrames(Axis::sideBySide, 1016, 600, 0.5, drag);
    EXPECT_DOUBLE_EQ(frames.first.width, 1000 * (drag < 0 ? 0.2 : 0.8));
    auto state = TalvoAISplitState::initial(Axis::sideBySide);
    state.dragChanged(drag);
    state.dragEnded(drag, drag, 1016);
    EXPECT_DOUBLE_EQ(state.splitFraction, drag < 0 ? 0.2 : 0.8);
    EXPECT_EQ(state.dragTranslation, 0);
  }
  // Totals of a point or less divide by 1.
  EXPECT_DOUBLE_EQ(effectiveSplitFraction(0.5, 0.2, 0.5), 0.7);
  EXPECT_DOUBLE_EQ(effectiveSplitFraction(0.5, -0.1, 0), 0.4);
  const auto tiny = talvoAISplitFrames(Axis::stacked, 0, 0, 0.5, 5);
  EXPECT_EQ(tiny.first.height, 0);
  EXPECT_EQ(tiny.second.height, 0);
}

TEST(AISplitLayout, AReleaseGoesAsFarAsTheLargerOfPointerAndPrediction) {
  struct Case {
    double translation, predicted, expectedFraction;
  };
  // Total 1000: a point is a thousandth.
  const Case cases[] = {
      {100, 250, 0.75},   // a fling carries further
      {100, 40, 0.6},     // a fling that slows down keeps the pointer's place
      {-100, -250, 0.25}, // the same to the other side
      {100, -100, 0.6},   // equal magnitudes keep the pointer's place
      {100, 900, 0.8},    // and never past the bounds
      {-50, -900, 0.2},
  };
  for (const auto& c : cases) {
    auto state = TalvoAISplitState::initial(Axis::sideBySide);
    state.dragEnded(c.translation, c.predicted, 1000);
    EXPECT_NEAR(state.splitFraction, c.expectedFraction, 1e-9) << c.translation << " " << c.predicted;
  }
  EXPECT_DOUBLE_EQ(predictedSplitTranslation(10, std::numeric_limits<double>::quiet_NaN()), 10);
  EXPECT_GT(std::abs(predictedSplitTranslation(10, 2000)), 10);
}

TEST(AISplitLayout, StepsStopAtTheBoundsAndTheOrientationResetsButKeepsTheSwap) {
  auto state = TalvoAISplitState::initial(talvoAISplitInitialAxis(1200));
  for (int i = 0; i < 10; ++i) state.step(1);
  EXPECT_NEAR(state.splitFraction, 0.8, 1e-9);
  for (int i = 0; i < 10; ++i) state.step(-1);
  EXPECT_NEAR(state.splitFraction, 0.2, 1e-9);
  state.step(0);
  EXPECT_NEAR(state.splitFraction, 0.2, 1e-9);

  state.splitFraction = 0.3;
  state.swap();
  // The fraction belongs to the first slot whichever pane is in it.
  EXPECT_TRUE(state.isSwapped);
  EXPECT_DOUBLE_EQ(state.splitFraction, 0.3);
  state.toggleAxis();
  EXPECT_EQ(state.axis, Axis::stacked);
  EXPECT_DOUBLE_EQ(state.splitFraction, 0.5);
  EXPECT_TRUE(state.isSwapped);
}

TEST(AISplitLayout, PageAreasFrom700PointsStartSideBySide) {
  EXPECT_EQ(talvoAISplitInitialAxis(699.9), Axis::stacked);
  EXPECT_EQ(talvoAISplitInitialAxis(699), Axis::stacked);
  EXPECT_EQ(talvoAISplitInitialAxis(700), Axis::sideBySide);
  EXPECT_EQ(talvoAISplitInitialAxis(0), Axis::stacked);
}

TEST(TaskCardLayout, CardsKeep16PointsFromEachEdgeUpToTheirKindsSize) {
  struct Case {
    TalvoTaskCard card;
    int width, height;
    PanelSize expected;
  };
  const Case cases[] = {
      {TalvoTaskCard::menu, 552, 272, {520, 240}},
      {TalvoTaskCard::menu, 2000, 2000, {520, 240}},
      {TalvoTaskCard::menu, 551, 271, {519, 239}},
      {TalvoTaskCard::menu, 32, 32, {0, 0}},
      {TalvoTaskCard::menu, 10, -5, {0, 0}},
      {TalvoTaskCard::customInput, 672, 472, {640, 440}},
      {TalvoTaskCard::customInput, 400, 300, {368, 268}},
      {TalvoTaskCard::progress, 632, 532, {600, 500}},
      {TalvoTaskCard::progress, 631, 531, {599, 499}},
      {TalvoTaskCard::progress, 33, 20, {1, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(talvoTaskCardSize(c.card, c.width, c.height), c.expected) << c.width << "x" << c.height;
}
