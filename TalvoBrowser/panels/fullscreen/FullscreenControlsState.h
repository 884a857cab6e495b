#pragma once
// What the fullscreen controls remember, and the rules that change it: the
// ball's place and its drag, taps ignored just after a drag, the menu, the
// hidden ball that two back commands within 1.2 s bring back, and the
// restore hint whose timer acts only for its own showing. Plain functions of
// the state, a size and the time (seconds, from any steady clock), so the
// gestures can be tested against a clock of the test's own.
#include <cstdint>
#include <optional>

#include "panels/fullscreen/TouchBallPlacement.h"

struct FullscreenControlsSize {
  double width = 0;
  double height = 0;
};

struct FullscreenControlsState {
  static constexpr double ballDiameter = 52;
  static constexpr double dragStartDistance = 4;
  static constexpr double tapSuppression = 0.35;
  static constexpr double restoreWindow = 1.2;
  static constexpr double restoreHintDuration = 2;

  bool isMenuOpen = false;
  bool isBallHidden = false;
  std::optional<TouchBallPoint> ballLocation;
  std::optional<TouchBallPoint> ballDragOrigin;
  double suppressBallTapUntil = -1e300;
  std::optional<double> lastBackPressAt;
  std::uint64_t restoreHintGeneration = 0;
  bool isRestoreHintVisible = false;

  static TouchBallPoint defaultBallCentre(FullscreenControlsSize size);
  // The stored centre (or the default), kept 36 inside the area.
  TouchBallPoint resolvedBallLocation(FullscreenControlsSize size) const;

  // On appearing and on each change of size: the drag loses its origin and the ball is placed again.
  void placeBall(FullscreenControlsSize size);
  // One step of a drag: its translation from where it went down.
  void dragChanged(TouchBallPoint translation, FullscreenControlsSize size, double now);
  void dragEnded(TouchBallPoint translation, FullscreenControlsSize size, double now);
  // A tap on the ball: opens the menu unless a drag just happened. True when it did.
  bool tapBall(double now);
  void closeMenu() { isMenuOpen = false; }
  // Hides the ball and shows the restore hint; returns the hint's generation.
  std::uint64_t hideBall();

  enum class BackOutcome { closedMenu, goBack, restoredBall, showedHint };
  // With `showedHint` the hint's generation is in `hintGeneration`.
  BackOutcome backCommand(FullscreenControlsSize size, double now, std::uint64_t* hintGeneration = nullptr);

  // Shows the hint; its timer calls hintTimerFired with the returned generation.
  std::uint64_t showRestoreHint();
  // Hides the hint unless a later showing came. True when it hid it.
  bool hintTimerFired(std::uint64_t generation);
};

// The menu's measures for an overlay of a size, from the base entry height.
struct FullscreenMenuMetrics {
  static constexpr double tallThreshold = 420;

  double panelWidth = 0;
  double entryHeight = 0;
  double hideButtonHeight = 0;
  double scrollHeight = 0;

  static FullscreenMenuMetrics of(FullscreenControlsSize size, double actionHeight);
};
