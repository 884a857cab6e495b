/*
 * Computes where the two slots and the divider go, and how drags, flings and key steps change the
 * first slot's share. A running drag is kept apart from the stored fraction: talvoAISplitFrames()
 * adds it for display, and dragEnded() merges it into the fraction. New fractions from drags and
 * steps pass through clampSplitFraction(), which holds them between the minimum and maximum share.
 */
#include "ai/split/TalvoAISplitLayout.h"

#include <algorithm>
#include <cmath>

using M = TalvoAISplitMetrics;

TalvoAISplitAxis talvoAISplitInitialAxis(double pageAreaWidth) {
  return pageAreaWidth < M::sideBySideMinimumWidth ? TalvoAISplitAxis::stacked : TalvoAISplitAxis::sideBySide;
}

TalvoAISplitAxis otherAxis(TalvoAISplitAxis axis) {
  return axis == TalvoAISplitAxis::sideBySide ? TalvoAISplitAxis::stacked : TalvoAISplitAxis::sideBySide;
}

double clampSplitFraction(double fraction) {
  // std::clamp would hand a NaN straight back, since its comparisons are all false, and the NaN
  // would reach every rectangle.
  if (std::isnan(fraction)) return M::resetFraction;
  return std::clamp(fraction, M::minimumFraction, M::maximumFraction);
}

double effectiveSplitFraction(double fraction, double dragTranslation, double total) {
  // Offsets are shares of the whole length, divider included.
  return clampSplitFraction(fraction + dragTranslation / std::max(total, 1.0));
}

TalvoAISplitFrames talvoAISplitFrames(TalvoAISplitAxis axis, double width, double height, double fraction,
                                      double dragTranslation) {
  width = std::max(width, 0.0);
  height = std::max(height, 0.0);
  const bool sideBySide = axis == TalvoAISplitAxis::sideBySide;
  const double total = sideBySide ? width : height;
  // At a width of 1016 and a share of 0.5, 1000 is left for the panes: the first takes 0 to 500,
  // the divider 500 to 516, the second 516 to 1016.
  const double available = std::max(total - M::dividerThickness, 0.0);
  const double f = effectiveSplitFraction(fraction, dragTranslation, total);
  const double first = available * f;
  const double second = available * (1 - f);
  TalvoAISplitFrames frames;
  frames.total = total;
  if (sideBySide) {
    frames.first = {0, 0, first, height};
    frames.divider = {first, 0, M::dividerThickness, height};
    frames.second = {first + M::dividerThickness, 0, second, height};
  } else {
    frames.first = {0, 0, width, first};
    frames.divider = {0, first, width, M::dividerThickness};
    frames.second = {0, first + M::dividerThickness, width, second};
  }
  return frames;
}

double splitFlingDelta(double translation, double predictedTranslation) {
  // Compares lengths without sign: with 50 dragged, a prediction of 110 wins, but one of 20 leaves
  // 50.
  return std::abs(translation) < std::abs(predictedTranslation) ? predictedTranslation : translation;
}

double predictedSplitTranslation(double translation, double releaseVelocity) {
  if (!std::isfinite(releaseVelocity)) return translation;
  return translation + releaseVelocity * M::flingSeconds;
}

void TalvoAISplitState::toggleAxis() {
  axis = otherAxis(axis);
  splitFraction = M::resetFraction;
}

void TalvoAISplitState::dragEnded(double translation, double predictedTranslation, double total) {
  splitFraction =
      clampSplitFraction(splitFraction + splitFlingDelta(translation, predictedTranslation) / std::max(total, 1.0));
  // The offset is now part of the fraction; left in place it would count twice in the next layout.
  dragTranslation = 0;
}

void TalvoAISplitState::step(int direction) {
  if (direction == 0) return;
  splitFraction = clampSplitFraction(splitFraction + (direction > 0 ? M::keyStep : -M::keyStep));
}
