#pragma once
// Where the centre of the fullscreen controls' floating ball may lie: inside
// the area at a margin of 36 from its edges and, when the wanted point lies
// over an obstacle (grown by 26 on each side), at the nearest free candidate
// point. Pure geometry: no state, no failure.
#include <vector>

struct TouchBallPoint {
  double x = 0;
  double y = 0;

  bool operator==(const TouchBallPoint&) const = default;
};

struct TouchBallRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  // Of the rectangle with its size made non-negative.
  double minX() const;
  double maxX() const;
  double minY() const;
  double maxY() const;
  bool isEmpty() const;
  bool isInfinite() const;
  bool intersects(const TouchBallRect& other) const;
  // minX < x < maxX and minY < y < maxY: a point on an edge is outside.
  bool containsStrictly(TouchBallPoint point) const;

  bool operator==(const TouchBallRect&) const = default;
};

struct TouchBallPlacement {
  static constexpr double edgeMargin = 36;
  static constexpr double obstacleClearance = 26;

  static TouchBallPoint position(TouchBallPoint wanted, const TouchBallRect& area,
                                 const std::vector<TouchBallRect>& obstacles);
  static TouchBallPoint nearestFreePoint(TouchBallPoint point, const TouchBallRect& allowed,
                                         const std::vector<TouchBallRect>& grownObstacles);
  static TouchBallPoint clamped(TouchBallPoint point, const TouchBallRect& region);
};
