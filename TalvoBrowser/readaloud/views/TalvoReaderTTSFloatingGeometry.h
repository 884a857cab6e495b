#pragma once
// Where the floating read-aloud pill may sit and where it goes: the rectangle
// its centre keeps to, its first place, clamping after a resize, moving by a
// drag, and the short gate that keeps a drag from pressing a button.
#include "readaloud/views/ReaderTTSGeometry.h"

#include <cmath>
#include <optional>

namespace readaloud {

struct TalvoReaderTTSFloatingGeometry {
  // The pill keeps this far from the leading, top and trailing safe edges ...
  static constexpr double edgeMargin = 8;
  // ... and this far from the bottom one.
  static constexpr double bottomMargin = 56;
  // Its first place: its bottom this far above the bottom safe edge.
  static constexpr double defaultBottomDistance = 104;
  // A drag at least this long keeps the buttons still for a moment.
  static constexpr double suppressingDragLength = 4;
  static constexpr double suppressionSeconds = 0.35;
  // The menu icon's turn while speaking.
  static constexpr double rotationPeriodSeconds = 4.2;

  static ReaderTTSRect allowedCenterRect(const ReaderTTSArea& area, ReaderTTSSize pill);
  static ReaderTTSPoint defaultPosition(const ReaderTTSArea& area, ReaderTTSSize pill);
  static ReaderTTSPoint clampedPosition(ReaderTTSPoint point, const ReaderTTSArea& area, ReaderTTSSize pill);
  // The clamped chosen position, else the clamped default.
  static ReaderTTSPoint resolvedPosition(std::optional<ReaderTTSPoint> position, const ReaderTTSArea& area,
                                         ReaderTTSSize pill);
  // The menu icon's angle in degrees at a clock time in seconds.
  static double rotationDegrees(double seconds);
};

// The pill's own state: where a drag put it, where the drag began, and until
// when (seconds on a monotonic clock) its buttons do nothing.
struct TalvoReaderTTSFloatingDragState {
  std::optional<ReaderTTSPoint> position;
  std::optional<ReaderTTSPoint> dragOrigin;
  double suppressActionsUntil = -INFINITY;

  // A drag's translation so far, at a clock time.
  void dragMoved(double dx, double dy, double now, const ReaderTTSArea& area, ReaderTTSSize pill);
  void dragEnded(double dx, double dy, double now, const ReaderTTSArea& area, ReaderTTSSize pill);
  bool allowsActions(double now) const { return now >= suppressActionsUntil; }
};

} // namespace readaloud
