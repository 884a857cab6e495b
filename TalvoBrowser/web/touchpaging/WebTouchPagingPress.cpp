/*
 * Follows a press as a small state machine: begin claims it as pending, then a far move or an
 * elapsed hold spends it, and release returns it to idle.
 */
#include "web/touchpaging/WebTouchPagingPress.h"

bool WebTouchPagingPress::begin(std::optional<WebTouchPagingDirection> found, double x, double y) {
  if (!found) {
    state = State::idle;
    return false;
  }
  state = State::pending;
  direction = *found;
  startX = x;
  startY = y;
  return true;
}

void WebTouchPagingPress::move(double dx, double dy, double dragThreshold) {
  if (state != State::pending) return;
  // Squares spare the root. With a threshold of 8, (6, 6) gives 72 > 64 and spends the press;
  // exactly 8 does not.
  if (dx * dx + dy * dy > dragThreshold * dragThreshold) state = State::spent;
}

std::optional<WebTouchPagingDirection> WebTouchPagingPress::release() {
  const bool clicked = state == State::pending;
  state = State::idle;
  if (!clicked) return std::nullopt;
  return direction;
}

std::optional<WebTouchPagingLongPress> WebTouchPagingPress::holdElapsed() {
  if (state != State::pending) return std::nullopt;
  // Spent, so the release that follows a long press gives no click.
  state = State::spent;
  return WebTouchPagingLongPress{direction, startX, startY};
}
