/*
 * Works out scroll targets, slices and scale for a capture from the viewport and content heights.
 * The functions hold no running state: position and covered bottom come in as arguments, and
 * advance hands back the values for the next pass.
 */
#include "export/FullPageScreenshotPlan.h"

#include <algorithm>
#include <cmath>

double FullPageScreenshotPlan::totalHeight() const { return std::max(viewportHeight, contentHeight); }

double FullPageScreenshotPlan::scale() const {
  const double total = totalHeight();
  return total > 0 ? std::min(maximumOutputHeight / total, 1.0) : 1.0;
}

double FullPageScreenshotPlan::step() const { return std::max(viewportHeight * 2 / 3, 1.0); }

double FullPageScreenshotPlan::maxOffset() const { return std::max(totalHeight() - viewportHeight, 0.0); }

int FullPageScreenshotPlan::passLimit() const { return static_cast<int>(std::ceil(totalHeight() / step())) + 2; }

FullPageScreenshotPlan::Slice FullPageScreenshotPlan::slice(double targetY, double y, double coveredBottom) const {
  Slice slice;
  y = std::max(y, 0.0);
  // Compared with the requested position, not where the page went.
  slice.isLast = maxOffset() <= targetY;
  // The last target is capped at the maximum offset, so its snapshot can repeat covered content.
  // With a viewport of 900 and content of 2000 it is 1100; with 1200 covered, the overlap is 100
  // and the slice keeps 1200 to 2000.
  if (slice.isLast && coveredBottom > y) slice.overlap = std::min(viewportHeight - 1, coveredBottom - y);
  slice.top = y + slice.overlap;
  const double remaining = std::max(totalHeight() - slice.top, 0.0);
  slice.height = slice.isLast ? std::min(remaining, viewportHeight - slice.overlap) : std::min(remaining, step());
  return slice;
}

FullPageScreenshotPlan::Next FullPageScreenshotPlan::advance(const Slice& slice, double y, double coveredBottom) const {
  Next next;
  // Each pass covers at least one more point.
  next.coveredBottom = std::max(slice.top + slice.height, coveredBottom + 1);
  if (next.coveredBottom >= totalHeight()) return next;
  next.targetY = std::min(maxOffset(), std::max(y, 0.0) + step());
  return next;
}
