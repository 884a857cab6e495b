/*
 * Finds a place for the ball's centre in three steps: position() clamps the wanted point into the
 * inset area, grows the obstacles that matter, and calls nearestFreePoint() only when the clamped
 * point lies inside one of them. The rectangle helpers below carry the edge rules that both
 * functions rely on.
 */
#include "panels/fullscreen/TouchBallPlacement.h"

#include <algorithm>
#include <cmath>

double TouchBallRect::minX() const { return std::min(x, x + width); }
double TouchBallRect::maxX() const { return std::max(x, x + width); }
double TouchBallRect::minY() const { return std::min(y, y + height); }
double TouchBallRect::maxY() const { return std::max(y, y + height); }

bool TouchBallRect::isEmpty() const {
  // A negative size is not empty, since minX() to maxY() put the edges in order.
  return width == 0 || height == 0 || std::isnan(x) || std::isnan(y) || std::isnan(width) || std::isnan(height);
}

bool TouchBallRect::isInfinite() const {
  return std::isinf(x) || std::isinf(y) || std::isinf(width) || std::isinf(height);
}

bool TouchBallRect::intersects(const TouchBallRect& other) const {
  if (isEmpty() || other.isEmpty()) return false;
  // Rectangles that only share an edge do not intersect, as with 0 to 10 and 10 to 20.
  return minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() && other.minY() < maxY();
}

bool TouchBallRect::containsStrictly(TouchBallPoint point) const {
  return minX() < point.x && point.x < maxX() && minY() < point.y && point.y < maxY();
}

TouchBallPoint TouchBallPlacement::clamped(TouchBallPoint point, const TouchBallRect& region) {
  const auto clamp = [](double value, double low, double high) {
    double result = value <= low ? low : value;
    if (high < result) result = high;
    return result;
  };
  return {clamp(point.x, region.minX(), region.maxX()), clamp(point.y, region.minY(), region.maxY())};
}

TouchBallPoint TouchBallPlacement::position(TouchBallPoint wanted, const TouchBallRect& area,
                                            const std::vector<TouchBallRect>& obstacles) {
  // In a narrow area the margin shrinks to half the side: a width of 50 gives 25 and leaves only
  // the middle, while 400 allows 36 to 364.
  const double dx = std::min(std::abs(area.width) / 2, edgeMargin);
  const double dy = std::min(std::abs(area.height) / 2, edgeMargin);
  const TouchBallRect allowed{area.minX() + dx, area.minY() + dy, std::abs(area.width) - 2 * dx,
                              std::abs(area.height) - 2 * dy};
  const TouchBallPoint point = clamped(wanted, allowed);
  std::vector<TouchBallRect> grown;
  for (const auto& obstacle : obstacles) {
    // Tested before growing, so an obstacle wholly outside the area never pushes the ball.
    if (obstacle.isEmpty() || obstacle.isInfinite() || !obstacle.intersects(area)) continue;
    grown.push_back({obstacle.minX() - obstacleClearance, obstacle.minY() - obstacleClearance,
                     std::abs(obstacle.width) + 2 * obstacleClearance,
                     std::abs(obstacle.height) + 2 * obstacleClearance});
  }
  // The whole list is passed on, because leaving one obstacle may lead into another.
  for (const auto& obstacle : grown)
    if (obstacle.containsStrictly(point)) return nearestFreePoint(point, allowed, grown);
  return point;
}

TouchBallPoint TouchBallPlacement::nearestFreePoint(TouchBallPoint point, const TouchBallRect& allowed,
                                                    const std::vector<TouchBallRect>& grownObstacles) {
  // The closest free point keeps the wanted coordinate or lies on an edge, in each direction. One
  // obstacle gives 5 by 5 candidates.
  std::vector<double> xs{point.x, allowed.minX(), allowed.maxX()};
  std::vector<double> ys{point.y, allowed.minY(), allowed.maxY()};
  for (const auto& obstacle : grownObstacles) {
    xs.push_back(obstacle.minX());
    xs.push_back(obstacle.maxX());
    ys.push_back(obstacle.minY());
    ys.push_back(obstacle.maxY());
  }
  bool found = false;
  TouchBallPoint best;
  double bestDistance = 0;
  for (const double x : xs) {
    for (const double y : ys) {
      // Clamping can move a candidate into an obstacle, so the test comes after it.
      const TouchBallPoint candidate = clamped({x, y}, allowed);
      const bool blocked =
          std::any_of(grownObstacles.begin(), grownObstacles.end(),
                      [&](const TouchBallRect& obstacle) { return obstacle.containsStrictly(candidate); });
      if (blocked) continue;
      const double distance =
          (candidate.x - point.x) * (candidate.x - point.x) + (candidate.y - point.y) * (candidate.y - point.y);
      // Squared distances order the same as real ones. On a tie the larger x wins, then the larger
      // y.
      const bool better =
          !found || distance < bestDistance ||
          (distance == bestDistance && (candidate.x > best.x || (candidate.x == best.x && candidate.y > best.y)));
      if (better) {
        found = true;
        best = candidate;
        bestDistance = distance;
      }
    }
  }
  // With no free candidate the ball stays at the clamped point, over the obstacle.
  return found ? best : point;
}
