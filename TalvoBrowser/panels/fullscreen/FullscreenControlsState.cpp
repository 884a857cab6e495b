/*
 * Moves the fullscreen controls from state to state using sizes and times passed in by the caller,
 * and computes the menu's measures. Drag steps place the ball and, once long enough, start a short
 * spell in which tapBall refuses taps. A back command goes to an open menu first, then to a hidden
 * ball, and otherwise is left to navigation. No timer runs here: each hint showing yields a number
 * that the caller hands back to hintTimerFired.
 */
#include "panels/fullscreen/FullscreenControlsState.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double defaultRightInset = 46;
constexpr double defaultHeightShare = 0.46;
constexpr double defaultMinimum = 36;
constexpr double panelMargin = 24;
constexpr double panelMaximumWidth = 360;
constexpr double shortEntryShare = 0.8;
constexpr double shortEntryMinimum = 64;
constexpr double hideButtonShare = 0.64;
constexpr double hideButtonMinimum = 48;
constexpr double scrollInset = 28;
constexpr double scrollExtra = 70;
constexpr int entryRows = 3;

TouchBallRect areaOf(FullscreenControlsSize size) { return {0, 0, size.width, size.height}; }

} // namespace

// For 400 by 800 this gives 354 and 368. At a width of 60 the inset would leave 14, so the minimum
// of 36 applies.
TouchBallPoint FullscreenControlsState::defaultBallCentre(FullscreenControlsSize size) {
  return {std::max(size.width - defaultRightInset, defaultMinimum),
          std::max(size.height * defaultHeightShare, defaultMinimum)};
}

TouchBallPoint FullscreenControlsState::resolvedBallLocation(FullscreenControlsSize size) const {
  return TouchBallPlacement::position(ballLocation.value_or(defaultBallCentre(size)), areaOf(size), {});
}

void FullscreenControlsState::placeBall(FullscreenControlsSize size) {
  ballDragOrigin.reset();
  ballLocation = resolvedBallLocation(size);
}

void FullscreenControlsState::dragChanged(TouchBallPoint translation, FullscreenControlsSize size, double now) {
  // A shorter movement still shifts the ball but leaves the menu and taps alone: (3, 2) is about
  // 3.6 long and does not count, (3, 3) is about 4.2 and does.
  if (std::hypot(translation.x, translation.y) >= dragStartDistance) {
    isMenuOpen = false;
    suppressBallTapUntil = now + tapSuppression;
  }
  const TouchBallPoint origin = ballDragOrigin.value_or(ballLocation.value_or(defaultBallCentre(size)));
  // The translation is the total since the press, so the origin must stay fixed. From 300, steps
  // of 10 and then 15 give 310 and 315; adding to the moved ball would give 325.
  if (!ballDragOrigin) ballDragOrigin = origin;
  ballLocation = TouchBallPlacement::position({origin.x + translation.x, origin.y + translation.y}, areaOf(size), {});
}

void FullscreenControlsState::dragEnded(TouchBallPoint translation, FullscreenControlsSize size, double now) {
  // The last step needs the origin, so it runs before the reset; it also renews the tap
  // suppression from the moment of release.
  dragChanged(translation, size, now);
  ballDragOrigin.reset();
}

bool FullscreenControlsState::tapBall(double now) {
  if (now < suppressBallTapUntil) return false;
  isMenuOpen = !isMenuOpen;
  return true;
}

std::uint64_t FullscreenControlsState::hideBall() {
  isMenuOpen = false;
  isBallHidden = true;
  // Forgets any earlier back press, so that bringing the ball back takes two presses after this
  // hiding.
  lastBackPressAt.reset();
  return showRestoreHint();
}

FullscreenControlsState::BackOutcome FullscreenControlsState::backCommand(FullscreenControlsSize size, double now,
                                                                          std::uint64_t* hintGeneration) {
  if (isMenuOpen) {
    isMenuOpen = false;
    return BackOutcome::closedMenu;
  }
  if (!isBallHidden) return BackOutcome::goBack;
  // Presses at 10 and 11 restore the ball. With 10 and 11.5 the second is too late and becomes the
  // first of a new pair.
  if (lastBackPressAt && now - *lastBackPressAt <= restoreWindow) {
    lastBackPressAt.reset();
    isBallHidden = false;
    // The area may have changed while the ball was hidden, so its place is resolved again.
    ballLocation = resolvedBallLocation(size);
    return BackOutcome::restoredBall;
  }
  lastBackPressAt = now;
  const auto generation = showRestoreHint();
  if (hintGeneration) *hintGeneration = generation;
  return BackOutcome::showedHint;
}

std::uint64_t FullscreenControlsState::showRestoreHint() {
  isRestoreHintVisible = true;
  return ++restoreHintGeneration;
}

bool FullscreenControlsState::hintTimerFired(std::uint64_t generation) {
  // If showing 4 is followed by showing 5, the timer of 4 ends here and cannot cut the newer hint
  // short.
  if (generation != restoreHintGeneration) return false;
  isRestoreHintVisible = false;
  return true;
}

// With 400 by 800 and an action height of 80, the panel is 360 wide, entries are 80, the hide
// button 51.2 and the scroll area 240 + 51.2 + 70 = 361.2. At a height of 300, 276 is offered:
// entries shrink to 64 and the scroll area is held to 248.
FullscreenMenuMetrics FullscreenMenuMetrics::of(FullscreenControlsSize size, double actionHeight) {
  const double offered = std::max(size.height - panelMargin, 0.0);
  FullscreenMenuMetrics metrics;
  metrics.panelWidth = std::min(std::max(size.width - panelMargin, 0.0), panelMaximumWidth);
  metrics.entryHeight =
      offered >= tallThreshold ? actionHeight : std::max(actionHeight * shortEntryShare, shortEntryMinimum);
  metrics.hideButtonHeight = std::max(actionHeight * hideButtonShare, hideButtonMinimum);
  metrics.scrollHeight = std::min(std::max(offered - scrollInset, 0.0),
                                  entryRows * metrics.entryHeight + metrics.hideButtonHeight + scrollExtra);
  return metrics;
}
