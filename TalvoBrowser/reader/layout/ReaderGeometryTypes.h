#pragma once
// Plain rectangles, sizes and points in GTK logical pixels for the reader's
// layout arithmetic. A rectangle may be standardised (negative sizes flipped)
// and carries no platform type, so the arithmetic is testable as plain values.
#include <algorithm>
#include <cmath>
#include <limits>

namespace reader {

struct ReaderSize {
  double width = 0;
  double height = 0;
  bool operator==(const ReaderSize&) const = default;
};

struct ReaderPoint {
  double x = 0;
  double y = 0;
  bool operator==(const ReaderPoint&) const = default;
};

// Insets in the reading direction.
struct ReaderEdgeInsets {
  double top = 0;
  double leading = 0;
  double bottom = 0;
  double trailing = 0;

  bool operator==(const ReaderEdgeInsets&) const = default;
  // Window insets (left and right) in the reading direction.
  static ReaderEdgeInsets directional(double top, double left, double bottom, double right, bool rightToLeft);
};

struct ReaderRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  bool operator==(const ReaderRect&) const = default;

  double minX() const { return std::min(x, x + width); }
  double minY() const { return std::min(y, y + height); }
  double maxX() const { return std::max(x, x + width); }
  double maxY() const { return std::max(y, y + height); }
  double midX() const { return (minX() + maxX()) / 2; }
  double midY() const { return (minY() + maxY()) / 2; }
  ReaderSize size() const { return {width, height}; }
  ReaderPoint origin() const { return {x, y}; }

  // Finite origin and size.
  bool isFinite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height);
  }
  // No area (a standardised zero width or height).
  bool isEmpty() const { return !(std::fabs(width) > 0) || !(std::fabs(height) > 0); }
  ReaderRect standardized() const { return {minX(), minY(), std::fabs(width), std::fabs(height)}; }
  double area() const { return std::fabs(width * height); }
  bool contains(const ReaderRect& other) const {
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
  }
};

// The overlap of two rectangles; nothing when they are apart or only touch.
inline bool intersection(const ReaderRect& a, const ReaderRect& b, ReaderRect& out) {
  const double left = std::max(a.minX(), b.minX());
  const double right = std::min(a.maxX(), b.maxX());
  const double top = std::max(a.minY(), b.minY());
  const double bottom = std::min(a.maxY(), b.maxY());
  if (!(left < right) || !(top < bottom)) return false;
  out = {left, top, right - left, bottom - top};
  return true;
}

} // namespace reader
