/*
 * Works on the pill's centre, not its corner: the permitted rectangle comes from the area, its
 * insets and the pill's size, and the default, clamped and resolved positions are all held to it.
 * The drag state builds on this, adding a drag's whole translation to the place where the drag
 * began.
 */
#include "readaloud/views/TalvoReaderTTSFloatingGeometry.h"

#include <algorithm>

namespace readaloud {

using G = TalvoReaderTTSFloatingGeometry;

ReaderTTSRect G::allowedCenterRect(const ReaderTTSArea& area, ReaderTTSSize pill,
                                   const TalvoReaderTTSFloatingPlace& place) {
  const double minX = area.insets.leading + edgeMargin + pill.width / 2;
  const double minY = area.insets.top + edgeMargin + pill.height / 2;
  // If the area is too small for the pill, the maximum falls back to the minimum, so clamping
  // still has a valid range. For a width of 400, no insets and a pill 100 wide, x runs from 58 to
  // 342.
  const double maxX = std::max(minX, area.size.width - area.insets.trailing - edgeMargin - pill.width / 2);
  const double maxY = std::max(minY, area.size.height - area.insets.bottom - place.bottomMargin - pill.height / 2);
  return {minX, minY, maxX, maxY};
}

ReaderTTSPoint G::defaultPosition(const ReaderTTSArea& area, ReaderTTSSize pill,
                                  const TalvoReaderTTSFloatingPlace& place) {
  const auto rect = allowedCenterRect(area, pill, place);
  const double y = area.size.height - area.insets.bottom - place.defaultBottomDistance - pill.height / 2;
  return {rect.minX, std::min(std::max(y, rect.minY), rect.maxY)};
}

ReaderTTSPoint G::clampedPosition(ReaderTTSPoint point, const ReaderTTSArea& area, ReaderTTSSize pill,
                                  const TalvoReaderTTSFloatingPlace& place) {
  const auto rect = allowedCenterRect(area, pill, place);
  return {std::min(std::max(point.x, rect.minX), rect.maxX), std::min(std::max(point.y, rect.minY), rect.maxY)};
}

ReaderTTSPoint G::resolvedPosition(std::optional<ReaderTTSPoint> position, const ReaderTTSArea& area,
                                   ReaderTTSSize pill, const TalvoReaderTTSFloatingPlace& place) {
  return clampedPosition(position.value_or(defaultPosition(area, pill, place)), area, pill, place);
}

double G::rotationDegrees(double seconds) {
  const double turn = std::fmod(seconds, rotationPeriodSeconds);
  // fmod keeps the sign of its first argument, so a negative time is moved up one period: -1.05 s
  // becomes 3.15 s, which is 270 degrees.
  return (turn < 0 ? turn + rotationPeriodSeconds : turn) / rotationPeriodSeconds * 360;
}

void TalvoReaderTTSFloatingDragState::dragMoved(double dx, double dy, double now, const ReaderTTSArea& area,
                                                ReaderTTSSize pill, const TalvoReaderTTSFloatingPlace& place) {
  if (std::hypot(dx, dy) >= G::suppressingDragLength) suppressActionsUntil = now + G::suppressionSeconds;
  // Taken once per drag, since dx and dy count from the drag's start; adding them to the already
  // moved position would count them twice.
  if (!dragOrigin) dragOrigin = G::resolvedPosition(position, area, pill, place);
  position = G::clampedPosition({dragOrigin->x + dx, dragOrigin->y + dy}, area, pill, place);
}

void TalvoReaderTTSFloatingDragState::dragEnded(double dx, double dy, double now, const ReaderTTSArea& area,
                                                ReaderTTSSize pill, const TalvoReaderTTSFloatingPlace& place) {
  // The final move needs the origin, so it is cleared only afterwards; the next drag then starts
  // from the position reached here.
  dragMoved(dx, dy, now, area, pill, place);
  dragOrigin.reset();
}

} // namespace readaloud
