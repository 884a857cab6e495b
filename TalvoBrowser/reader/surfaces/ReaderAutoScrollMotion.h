#pragma once
// How the automatic scrolling strip moves, without any widget: a session
// starts at the top and waits a moment, each frame moves it by the speed times
// the time since the last frame (never more than a short step, so a stall
// causes no jump), it stops with the last row at the top, and it reports the
// row at the top, the wish for more rows and the end, each once.
#include <cstdint>
#include <optional>

namespace reader {

class ReaderAutoScrollMotion {
public:
  // The strip waits this long after a session starts.
  static constexpr double startDelay = 0.36;
  // The most time one frame moves the strip by.
  static constexpr double maximumStep = 0.05;
  // More rows are asked for when this few remain below the top row.
  static constexpr std::int64_t lowRowCount = 12;

  struct Events {
    std::optional<std::int64_t> shownRow;
    bool requestMore = false;
    bool reachedEnd = false;
  };

  // A new session at the top at time `now`: row 0 is shown.
  Events startSession(double now);
  void setRowCount(std::int64_t count) { rows = count < 0 ? 0 : count; }
  void setRowHeight(double height) { rowHeight = height > 1 ? height : 1; }
  // Negative or not a number: the strip stands.
  void setPointsPerSecond(double speed) { pointsPerSecond = speed > 0 ? speed : 0; }
  // Whether frames are wanted at all (a speed and at least two rows).
  bool wantsFrames() const { return pointsPerSecond > 0 && rows >= 2; }
  // One display frame at time `t` (seconds); `visibleHeight` is the strip's height.
  Events frame(double t, double visibleHeight);
  // Moves the strip by hand (the wheel), within its first and last row.
  Events scrollBy(double points);
  // A pause (no frames): the next frame only sets the time base.
  void pause() { previousTimestamp.reset(); }

  double offset() const { return currentOffset; }
  std::int64_t visibleRow() const { return visibleIndex; }
  double greatestOffset() const;

private:
  Events report();

  std::int64_t rows = 0;
  double rowHeight = 1;
  double pointsPerSecond = 0;
  double currentOffset = 0;
  std::optional<double> previousTimestamp;
  double startNotBefore = 0;
  std::int64_t requestedMoreForRowCount = 0;
  std::int64_t reportedEndForRowCount = 0;
  std::int64_t visibleIndex = 0;
};

// The strip's speed for a stored speed setting: 20 points a second per step
// of speed, at most 16 steps; below 1 (or not a number) as 1.
double autoScrollPointsPerSecond(double speed);

} // namespace reader
