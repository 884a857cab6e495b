#pragma once
// Where the floating read-aloud pill may sit and where it goes: the rectangle
// its centre keeps to, its first place, clamping after a resize, moving by a
// drag, and the short gate that keeps a drag from pressing a button.
#include "readaloud/views/ReaderTTSGeometry.h"

#include <cmath>
#include <optional>

namespace readaloud {

// How near the bottom the pill may go and where it first sits. Over a web
// page it keeps clear of the bottom; over a book it rests on the page's foot,
// in a band the pages leave free.
struct TalvoReaderTTSFloatingPlace {
  // The pill's bottom stays at least this far above the bottom safe edge ...
  double bottomMargin = 56;
  // ... and first sits this far above it.
  double defaultBottomDistance = 104;
  bool operator==(const TalvoReaderTTSFloatingPlace&) const = default;
};

struct TalvoReaderTTSFloatingGeometry {
  // The pill keeps this far from the leading, top and trailing safe edges.
  static constexpr double edgeMargin = 8;
  // A drag at least this long keeps the buttons still for a moment.
  static constexpr double suppressingDragLength = 4;
  static constexpr double suppressionSeconds = 0.35;
  // The menu icon's turn while speaking.
  static constexpr double rotationPeriodSeconds = 4.2;

  static ReaderTTSRect allowedCenterRect(const ReaderTTSArea& area, ReaderTTSSize pill,
                                         const TalvoReaderTTSFloatingPlace& place = {});
  static ReaderTTSPoint defaultPosition(const ReaderTTSArea& area, ReaderTTSSize pill,
                                        const TalvoReaderTTSFloatingPlace& place = {});
  static ReaderTTSPoint clampedPosition(ReaderTTSPoint point, const ReaderTTSArea& area, ReaderTTSSize pill,
                                        const TalvoReaderTTSFloatingPlace& place = {});
  // The clamped chosen position, else the clamped default.
  static ReaderTTSPoint resolvedPosition(std::optional<ReaderTTSPoint> position, const ReaderTTSArea& area,
                                         ReaderTTSSize pill, const TalvoReaderTTSFloatingPlace& place = {});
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
  void dragMoved(double dx, double dy, double now, const ReaderTTSArea& area, ReaderTTSSize pill,
                 const TalvoReaderTTSFloatingPlace& place = {});
  void dragEnded(double dx, double dy, double now, const ReaderTTSArea& area, ReaderTTSSize pill,
                 const TalvoReaderTTSFloatingPlace& place = {});
  bool allowsActions(double now) const { return now >= suppressActionsUntil; }
};

} // namespace readaloud
