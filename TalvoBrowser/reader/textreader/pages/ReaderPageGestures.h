#pragma once
// What a page does with a tap, a swipe or a vertical drag: plain rules over
// translations and locations in page points, shared by the page cells, the
// touchpad swipes and the screen's actions. A negative dy moves up, a
// negative dx left.
#include <chrono>
#include <cstdint>

#include "reader/layout/ReaderGeometryTypes.h"

namespace reader {

struct ReaderPageGestureRules {
  // A swipe turns when its larger horizontal movement reaches this and beats
  // the vertical one by the factor.
  static constexpr double swipeMinimumDistance = 30;
  static constexpr double swipeVerticalFactor = 1.2;
  // A vertical drag starts past this distance when clearly more vertical than horizontal.
  static constexpr double verticalStartDistance = 10;
  static constexpr double verticalStartFactor = 1.15;
  // The pages follow with resistance when there is nothing to uncover.
  static constexpr double verticalDamping = 0.28;
  // A release commits when max(|predicted| × factor, |dy|) reaches the distance.
  static constexpr double verticalCommitDistance = 44;
  static constexpr double verticalPredictionFactor = 0.55;
  static constexpr std::chrono::milliseconds commitSettle{180};
  static constexpr std::chrono::milliseconds snapBackSettle{200};
  // A release's predicted end: translation plus this many seconds of its velocity.
  static constexpr double predictionSeconds = 0.12;
  // Tap zones: thirds of the spread; the middle opens the controls above this share of the height.
  static constexpr double controlsZoneHeight = 0.8;
};

enum class ReaderSwipeDirection { none, forward, backward };

// Leftward swipes turn forward, rightward ones back; the other way round in
// a book whose pages run from right to left.
ReaderSwipeDirection readerSwipeDirection(ReaderSize translation, ReaderSize predictedTranslation,
                                          bool rightToLeft = false);

// The end a release would come to: translation + 0.12 × velocity (points per second).
ReaderSize predictedTranslation(ReaderSize translation, ReaderSize velocity);

// Whether a drag of this translation starts a vertical drag.
bool verticalDragStarts(ReaderSize translation);
// How far the pages follow a vertical drag of dy.
double verticalDragOffset(double dy, bool canTurn);
// Whether a released vertical drag turns the page.
bool verticalDragCommits(double dy, double predictedDy, bool canTurn);

enum class ReaderPageTapAction { backward, controls, forward, autoPageSettings };

// The zone of a tap at `location` on page `slot` of a spread of `spreadCount`
// pages of `pageSize`, `gap` apart. Right to left, slot 0 is the rightmost
// page and the left third turns forward.
ReaderPageTapAction pagedTapAction(std::int64_t slot, std::int64_t spreadCount, ReaderPoint location,
                                   ReaderSize pageSize, double gap, bool isAutoPaging, bool rightToLeft = false);

} // namespace reader
