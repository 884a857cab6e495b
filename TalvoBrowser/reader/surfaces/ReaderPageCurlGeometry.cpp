#include "reader/surfaces/ReaderPageCurlGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace reader {

namespace {
constexpr double radiusShare = 0.12;
constexpr double minimumRadius = 12;
constexpr double minimumStrip = 0.5;
} // namespace

double curlColumnPosition(double u, double axis, double radius) {
  if (u <= 0) return axis + u;
  if (!(radius > 0)) return axis - u;
  const double wrapped = std::numbers::pi * radius;
  if (u < wrapped) return axis + radius * std::sin(u / radius);
  return axis - (u - wrapped);
}

double curlRadius(double pageWidth) { return std::max(pageWidth * radiusShare, minimumRadius); }

double curlEasing(double linear) {
  const double t = std::clamp(linear, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

ReaderCurlFrame curlFrame(double pageWidth, double progress, double radius, double stripWidth) {
  ReaderCurlFrame frame;
  const double width = std::max(pageWidth, 0.0);
  const double r = std::max(radius, 1.0);
  const double p = std::clamp(progress, 0.0, 1.0);
  // From the right edge to one radius past the left edge, where nothing is left on the page.
  const double axis = width - p * (width + r);
  frame.axis = axis;
  frame.radius = r;
  frame.flatWidth = std::clamp(axis, 0.0, width);
  frame.sheetRightEdge = std::min(axis + r, width);
  const double step = std::max(stripWidth, minimumStrip);
  const double quarter = std::numbers::pi * r / 2;
  const double half = std::numbers::pi * r;

  auto addCurved = [&](double from, double to, bool front) {
    // Columns [from, to) of the page, measured from the left edge.
    double start = from;
    while (start < to - 1e-9) {
      const double end = std::min(start + step, to);
      const double u0 = start - axis;
      const double u1 = end - axis;
      const double d0 = curlColumnPosition(u0, axis, r);
      const double d1 = curlColumnPosition(u1, axis, r);
      ReaderCurlStrip strip;
      strip.sourceStart = start;
      strip.sourceEnd = end;
      strip.destinationStart = d0;
      strip.scale = (d1 - d0) / (end - start);
      if (!front && strip.scale > -1e-6) strip.scale = -1e-6;
      if (front && strip.scale < 1e-6) strip.scale = 1e-6;
      frame.strips.push_back(strip);
      start = end;
    }
  };

  const double curledFrom = std::max(axis, 0.0);
  if (curledFrom < width) {
    const double frontEnd = std::min(axis + quarter, width);
    if (frontEnd > curledFrom) addCurved(curledFrom, frontEnd, true);
    const double backFrom = std::max(frontEnd, curledFrom);
    const double backEnd = std::min(axis + half, width);
    if (backEnd > backFrom) addCurved(backFrom, backEnd, false);
    const double flatBackFrom = std::max(axis + half, curledFrom);
    if (width > flatBackFrom) {
      // Flat on top of the cylinder: one mirrored strip.
      ReaderCurlStrip strip;
      strip.sourceStart = flatBackFrom;
      strip.sourceEnd = width;
      strip.destinationStart = curlColumnPosition(flatBackFrom - axis, axis, r);
      strip.scale = -1;
      frame.strips.push_back(strip);
    }
  }
  return frame;
}

} // namespace reader
