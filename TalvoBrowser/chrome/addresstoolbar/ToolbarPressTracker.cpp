/*
 * Follows one press through its phases and judges it by the event times passed in, without a
 * timer.
 */
#include "chrome/addresstoolbar/ToolbarPressTracker.h"

#include <cmath>

void ToolbarPressTracker::press(std::chrono::milliseconds time, double x, double y) {
  phase_ = Phase::pressed;
  pressedAt = time;
  startX = x;
  startY = y;
}

void ToolbarPressTracker::move(double x, double y) {
  // The limit itself is still allowed: a move of (6, 8) is exactly 10 away and keeps the press.
  // Coming back does not revive an abandoned one.
  if (phase_ == Phase::pressed && std::hypot(x - startX, y - startY) > rules.allowedMovement) phase_ = Phase::abandoned;
}

void ToolbarPressTracker::cancel() {
  if (phase_ == Phase::pressed) phase_ = Phase::abandoned;
}

// Every release resets to idle, so a second one yields nothing.
std::optional<ToolbarPressOutcome> ToolbarPressTracker::release(std::chrono::milliseconds time) {
  const auto was = phase_;
  phase_ = Phase::idle;
  if (was != Phase::pressed) return std::nullopt;
  return time - pressedAt >= rules.longPressDuration ? ToolbarPressOutcome::longPress : ToolbarPressOutcome::tap;
}
