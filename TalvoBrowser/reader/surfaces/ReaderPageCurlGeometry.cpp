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
  const double step = std::max(stripWidth, minimumStrip);
  const double quarter = std::numbers::pi * r / 2;

  // Strips follow a grid of columns from the page's left edge, so each one is
  // drawn from one column of the page's picture.
  auto nextGridLine = [&](double x) { return (std::floor(x / step + 1e-9) + 1) * step; };
  auto addStrips = [&](double from, double to, bool front) {
    double start = from;
    while (start < to - 1e-9) {
      const double end = std::min(nextGridLine(start), to);
      const double d0 = curlColumnPosition(start - axis, axis, r);
      const double d1 = curlColumnPosition(end - axis, axis, r);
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
    if (frontEnd > curledFrom) addStrips(curledFrom, frontEnd, true);
    const double backFrom = std::max(frontEnd, curledFrom);
    // Round the top of the cylinder, then flat on top of it.
    if (width > backFrom) addStrips(backFrom, width, false);
  }
  // What the sheet covers on screen: the flat part from the left edge, and the curl.
  frame.sheetLeftEdge = frame.flatWidth > 0 ? 0 : width;
  frame.sheetRightEdge = frame.flatWidth;
  for (const auto& strip : frame.strips) {
    frame.sheetLeftEdge = std::min({frame.sheetLeftEdge, strip.destinationStart, strip.destinationEnd()});
    frame.sheetRightEdge = std::max({frame.sheetRightEdge, strip.destinationStart, strip.destinationEnd()});
  }
  if (frame.strips.empty() && frame.flatWidth <= 0) frame.sheetLeftEdge = frame.sheetRightEdge = 0;
  return frame;
}

} // namespace reader
