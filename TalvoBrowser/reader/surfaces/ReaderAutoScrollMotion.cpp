/*
 * Turns frame times and wheel steps into an offset between 0 and the top of the last row. Both
 * ways of moving end in report, which compares the new offset with what was reported before. The
 * row counts remembered there let a request or an end be reported again once the number of rows
 * changes or a new session starts.
 */
#include "reader/surfaces/ReaderAutoScrollMotion.h"

#include <algorithm>
#include <cmath>

namespace reader {

namespace {
constexpr double pointsPerSpeedStep = 20;
constexpr double fastestSpeed = 16;
// A top row this close to the next boundary already counts as the next row.
constexpr double rowSnap = 0.5;
} // namespace

double autoScrollPointsPerSecond(double speed) {
  // Also catches a speed that is not a number. Speed 3 gives 60 points a second, 40 gives 320.
  if (!(speed >= 1)) return pointsPerSpeedStep;
  return std::min(speed, fastestSpeed) * pointsPerSpeedStep;
}

ReaderAutoScrollMotion::Events ReaderAutoScrollMotion::startSession(double now) {
  visibleIndex = 0;
  requestedMoreForRowCount = 0;
  reportedEndForRowCount = 0;
  previousTimestamp.reset();
  startNotBefore = now + startDelay;
  currentOffset = 0;
  Events events;
  // Set by hand, since visibleIndex is already 0 and report would see no change.
  events.shownRow = 0;
  return events;
}

double ReaderAutoScrollMotion::greatestOffset() const {
  return std::max(0.0, rowHeight * static_cast<double>(rows - 1));
}

ReaderAutoScrollMotion::Events ReaderAutoScrollMotion::frame(double t, double visibleHeight) {
  if (rows <= 0 || !(pointsPerSecond > 0) || !(visibleHeight > 0) || t < startNotBefore) {
    // Dropping the time base keeps the waiting time out of the first movement.
    previousTimestamp.reset();
    return {};
  }
  if (!previousTimestamp) {
    previousTimestamp = t;
    return {};
  }
  // At 60 points a second a stall of 2 seconds moves 3 points, not 120; a clock running backwards
  // moves none.
  const double elapsed = std::clamp(t - *previousTimestamp, 0.0, maximumStep);
  previousTimestamp = t;
  currentOffset = std::min(currentOffset + elapsed * pointsPerSecond, greatestOffset());
  return report();
}

ReaderAutoScrollMotion::Events ReaderAutoScrollMotion::scrollBy(double points) {
  if (rows <= 0 || !std::isfinite(points)) return {};
  currentOffset = std::clamp(currentOffset + points, 0.0, greatestOffset());
  return report();
}

ReaderAutoScrollMotion::Events ReaderAutoScrollMotion::report() {
  Events events;
  const auto lastRow = std::max<std::int64_t>(rows - 1, 0);
  // With rows 800 high, offset 799.6 already counts as row 1.
  const auto top = std::clamp<std::int64_t>(
      static_cast<std::int64_t>(std::floor((currentOffset + rowSnap) / rowHeight)), 0, lastRow);
  if (top != visibleIndex) {
    visibleIndex = top;
    events.shownRow = top;
  }
  // With 20 rows the request comes at top row 8, when 12 are left counting that row.
  if (rows - top <= lowRowCount && requestedMoreForRowCount != rows) {
    requestedMoreForRowCount = rows;
    events.requestMore = true;
  }
  if (currentOffset >= greatestOffset() - rowSnap && reportedEndForRowCount != rows) {
    reportedEndForRowCount = rows;
    events.reachedEnd = true;
  }
  return events;
}

} // namespace reader
