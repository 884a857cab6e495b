// The fullscreen controls' rules as tables against a clock of the test: the
// ball's placement with and without obstacles, its drag and the taps it
// suppresses, the back command, the restore hint's generations and the
// menu's measures.
#include <gtest/gtest.h>

#include <limits>

#include "panels/fullscreen/FullscreenControlsState.h"

namespace {

using Back = FullscreenControlsState::BackOutcome;

TEST(TouchBallPlacement, ClampsIntoTheAreaInsetBy36) {
  struct Case {
    TouchBallRect area;
    TouchBallPoint wanted;
    TouchBallPoint result;
  };
  const Case cases[] = {
      {{0, 0, 400, 300}, {10, 500}, {36, 264}}, {{0, 0, 400, 300}, {200, 150}, {200, 150}},
      {{0, 0, 60, 300}, {500, -20}, {30, 36}},  {{0, 0, 72, 72}, {0, 100}, {36, 36}},
      {{0, 0, 60, 50}, {954, 322}, {30, 25}},   {{100, 50, 400, 300}, {0, 0}, {136, 86}},
  };
  for (const auto& c : cases) EXPECT_EQ(TouchBallPlacement::position(c.wanted, c.area, {}), c.result);
}

TEST(TouchBallPlacement, ObstaclesPushTheBallToTheNearestFreeCandidate) {
  const TouchBallRect area{0, 0, 400, 400};
  const TouchBallRect box{100, 100, 100, 100}; // grown: 74 to 226
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<TouchBallRect> obstacles;
    TouchBallPoint wanted;
    TouchBallPoint result;
  };
  const Case cases[] = {
      {{box}, {150, 140}, {150, 74}},
      {{box}, {150, 150}, {226, 150}}, // four at equal distance: the larger x wins
      {{box}, {226, 150}, {226, 150}}, // on the grown edge: free
      {{{0, 0, 0, 50}, {0, 0, inf, 10}, {500, 500, 10, 10}}, {150, 150}, {150, 150}},
      {{{300, 300, 10, 10}, box}, {150, 150}, {226, 150}},
  };
  for (const auto& c : cases) EXPECT_EQ(TouchBallPlacement::position(c.wanted, area, c.obstacles), c.result);
  // Every candidate blocked: the clamped wanted point.
  EXPECT_EQ(TouchBallPlacement::position({80, 90}, {0, 0, 100, 100}, {{0, 0, 100, 100}}), (TouchBallPoint{64, 64}));
}

TEST(FullscreenControls, DefaultPlaceAndDrags) {
  EXPECT_EQ(FullscreenControlsState::defaultBallCentre({1000, 700}), (TouchBallPoint{954, 322}));
  FullscreenControlsState state;
  const FullscreenControlsSize size{1000, 700};
  state.placeBall(size);
  EXPECT_EQ(state.ballLocation, (TouchBallPoint{954, 322}));

  // A drag moves by the whole translation from where it began, never nearer than 36 to an edge.
  state.dragChanged({-100, 10}, size, 10.0);
  EXPECT_EQ(state.ballLocation, (TouchBallPoint{854, 332}));
  state.dragChanged({200, 10}, size, 10.1);
  EXPECT_EQ(state.ballLocation, (TouchBallPoint{964, 332}));
  // A size change during a drag drops its origin: the next step starts from the new place.
  state.placeBall({500, 400});
  EXPECT_EQ(state.ballLocation, (TouchBallPoint{464, 332}));
  state.dragEnded({-200, 0}, {500, 400}, 10.2);
  EXPECT_EQ(state.ballLocation, (TouchBallPoint{264, 332}));
  EXPECT_FALSE(state.ballDragOrigin);
}

TEST(FullscreenControls, TapsJustAfterADragAreIgnored) {
  struct Case {
    TouchBallPoint step;
    double tapAt;
    bool opens;
  };
  const Case cases[] = {
      {{3, 2}, 10.01, true},  // under 4: no drag, no suppression
      {{4, 0}, 10.34, false}, // within 0.35 s of a drag step
      {{0, 4}, 10.35, true},  // at its end the tap counts
      {{-30, 40}, 11.0, true},
  };
  for (const auto& c : cases) {
    FullscreenControlsState state;
    state.placeBall({800, 600});
    state.dragChanged(c.step, {800, 600}, 10.0);
    EXPECT_EQ(state.tapBall(c.tapAt), c.opens) << c.step.x << "," << c.step.y;
    EXPECT_EQ(state.isMenuOpen, c.opens);
  }
  // A drag step closes an open menu.
  FullscreenControlsState state;
  state.tapBall(0);
  ASSERT_TRUE(state.isMenuOpen);
  state.dragChanged({5, 0}, {800, 600}, 1);
  EXPECT_FALSE(state.isMenuOpen);
}

TEST(FullscreenControls, BackCommands) {
  const FullscreenControlsSize size{800, 600};
  FullscreenControlsState state;
  state.placeBall(size);
  EXPECT_EQ(state.backCommand(size, 0), Back::goBack);
  state.tapBall(0);
  EXPECT_EQ(state.backCommand(size, 0), Back::closedMenu);
  EXPECT_FALSE(state.isMenuOpen);

  // Hidden: one command shows the hint, a second within 1.2 s restores the ball.
  state.dragEnded({-300, 0}, size, 0);
  const auto moved = state.ballLocation;
  state.tapBall(1);
  state.hideBall();
  EXPECT_FALSE(state.isMenuOpen);
  EXPECT_EQ(state.backCommand(size, 5.0), Back::showedHint);
  EXPECT_EQ(state.backCommand(size, 6.3), Back::showedHint); // 1.3 s later: a new first command
  EXPECT_EQ(state.backCommand(size, 7.4), Back::restoredBall);
  EXPECT_FALSE(state.isBallHidden);
  EXPECT_EQ(state.ballLocation, moved);

  // Hiding forgets an earlier command, so the first after hiding never restores.
  state.hideBall();
  EXPECT_EQ(state.backCommand(size, 8.0), Back::showedHint);
  state.isBallHidden = false;
  state.hideBall();
  EXPECT_EQ(state.backCommand(size, 8.1), Back::showedHint);
  EXPECT_TRUE(state.isBallHidden);
}

TEST(FullscreenControls, AStaleHintTimerLeavesALaterHintUp) {
  FullscreenControlsState state;
  const auto first = state.hideBall();
  const auto second = state.showRestoreHint();
  EXPECT_FALSE(state.hintTimerFired(first));
  EXPECT_TRUE(state.isRestoreHintVisible);
  EXPECT_TRUE(state.hintTimerFired(second));
  EXPECT_FALSE(state.isRestoreHintVisible);
}

TEST(FullscreenControls, MenuMeasures) {
  struct Case {
    FullscreenControlsSize size;
    double panelWidth, entryHeight, hideButtonHeight, scrollHeight;
  };
  const Case cases[] = {
      {{1000, 624}, 360, 80, 51.2, 361.2},
      {{300, 324}, 276, 64, 51.2, 272},
      {{20, 10}, 0, 64, 51.2, 0},
  };
  for (const auto& c : cases) {
    const auto metrics = FullscreenMenuMetrics::of(c.size, 80);
    EXPECT_DOUBLE_EQ(metrics.panelWidth, c.panelWidth);
    EXPECT_DOUBLE_EQ(metrics.entryHeight, c.entryHeight);
    EXPECT_DOUBLE_EQ(metrics.hideButtonHeight, c.hideButtonHeight);
    EXPECT_DOUBLE_EQ(metrics.scrollHeight, c.scrollHeight);
  }
}

} // namespace
