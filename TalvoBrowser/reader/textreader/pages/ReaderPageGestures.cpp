/*
 * Turns drag, swipe and tap measurements into page actions, as pure functions that hold no state.
 * A swipe or a vertical release is judged on both the distance moved and the predicted end, so a
 * short quick flick can count like a long slow drag. A tap is judged on its place in the whole
 * spread, not in the single page.
 */
#include "reader/textreader/pages/ReaderPageGestures.h"

#include <algorithm>
#include <cmath>

namespace reader {

namespace {
using Rules = ReaderPageGestureRules;

// The larger in magnitude, keeping its sign.
double larger(double a, double b) { return std::fabs(b) > std::fabs(a) ? b : a; }
} // namespace

ReaderSwipeDirection readerSwipeDirection(ReaderSize translation, ReaderSize predicted, bool rightToLeft) {
  // The sign of the larger movement decides the direction: 12 moved with 45 predicted gives 45 and
  // passes the 30 minimum.
  const double h = larger(translation.width, predicted.width);
  const double v = std::max(std::fabs(translation.height), std::fabs(predicted.height));
  // With h = -40 the limit for v lies at 33.3, since 30 × 1.2 = 36 stays below 40. The negated
  // comparisons also turn NaN into no swipe.
  if (!(std::fabs(h) >= Rules::swipeMinimumDistance) || !(v * Rules::swipeVerticalFactor < std::fabs(h)))
    return ReaderSwipeDirection::none;
  return (h < 0) != rightToLeft ? ReaderSwipeDirection::forward : ReaderSwipeDirection::backward;
}

ReaderSize predictedTranslation(ReaderSize translation, ReaderSize velocity) {
  return {translation.width + Rules::predictionSeconds * velocity.width,
          translation.height + Rules::predictionSeconds * velocity.height};
}

bool verticalDragStarts(ReaderSize translation) {
  const double dy = std::fabs(translation.height);
  return dy > Rules::verticalStartDistance && dy > Rules::verticalStartFactor * std::fabs(translation.width);
}

double verticalDragOffset(double dy, bool canTurn) { return canTurn ? dy : dy * Rules::verticalDamping; }

bool verticalDragCommits(double dy, double predictedDy, bool canTurn) {
  // A drag of 20 predicted to reach 90 commits, because 90 × 0.55 = 49.5 passes 44.
  const double distance = std::max(std::fabs(predictedDy) * Rules::verticalPredictionFactor, std::fabs(dy));
  return canTurn && distance >= Rules::verticalCommitDistance;
}

ReaderPageTapAction pagedTapAction(std::int64_t slot, std::int64_t spreadCount, ReaderPoint location,
                                   ReaderSize pageSize, double gap, bool isAutoPaging, bool rightToLeft) {
  if (isAutoPaging) return ReaderPageTapAction::autoPageSettings;
  // At least one page keeps the clamp bounds below in order when the count is zero or negative.
  const std::int64_t n = std::max<std::int64_t>(spreadCount, 1);
  const std::int64_t placed = std::clamp<std::int64_t>(slot, 0, n - 1);
  // Column of the page counted from the left, so that x below runs across the spread. Two pages of
  // 300 with a gap of 20 span 620; x = 10 on slot 1 becomes 330 left to right, the middle third,
  // but stays 10 right to left.
  const std::int64_t k = rightToLeft ? n - 1 - placed : placed;
  const double g = std::max(gap, 0.0);
  const double spread = pageSize.width * static_cast<double>(n) + g * static_cast<double>(n - 1);
  const double x = location.x + (pageSize.width + g) * static_cast<double>(k);
  const auto leftThird = rightToLeft ? ReaderPageTapAction::forward : ReaderPageTapAction::backward;
  const auto rightThird = rightToLeft ? ReaderPageTapAction::backward : ReaderPageTapAction::forward;
  if (x < spread / 3) return leftThird;
  // The middle third below the controls zone falls through and turns like the right third.
  if (x < 2 * spread / 3 && location.y <= Rules::controlsZoneHeight * pageSize.height)
    return ReaderPageTapAction::controls;
  return rightThird;
}

} // namespace reader
