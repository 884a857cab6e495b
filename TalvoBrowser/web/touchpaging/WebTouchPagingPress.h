#pragma once
// One press of the primary button (or one touch) on the page while paging is
// on, from its start to its end. A press that starts outside the regions is
// never claimed; a claimed one becomes a click (page up or down) when it is
// released without having moved beyond the drag threshold, a long press when
// it is held for holdSeconds, and nothing when it moves away or is cancelled.
#include <optional>

#include "web/touchpaging/WebTouchPagingRegion.h"

struct WebTouchPagingLongPress {
  WebTouchPagingDirection direction;
  double x = 0;
  double y = 0;
  bool operator==(const WebTouchPagingLongPress&) const = default;
};

class WebTouchPagingPress {
public:
  static constexpr double holdSeconds = 0.55;

  // A new press at (x, y); direction is that of the region under it. True
  // when the press is claimed (it starts in a region).
  bool begin(std::optional<WebTouchPagingDirection> direction, double x, double y);
  // The pointer is (dx, dy) from where the press began.
  void move(double dx, double dy, double dragThreshold);
  // The press ended: the click's direction, or none.
  std::optional<WebTouchPagingDirection> release();
  // The hold time has passed: the long press, or none when the press is over.
  std::optional<WebTouchPagingLongPress> holdElapsed();
  // The press ends quietly (the regions went, the gesture was taken away).
  void cancel() { state = State::idle; }

  // A claimed press is still going and may still click or hold.
  bool isPending() const { return state == State::pending; }

private:
  enum class State { idle, pending, spent };
  State state = State::idle;
  WebTouchPagingDirection direction = WebTouchPagingDirection::pageUp;
  double startX = 0;
  double startY = 0;
};
