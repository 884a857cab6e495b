#pragma once
// Where each column of a curling page lands. The page lies flat left of an
// axis and wraps right of it around a cylinder of radius r: a column u past
// the axis is drawn at axis + r·sin(u/r) while u < πr (its front seen while
// u < πr/2, its back after), then flat on top at axis − (u − πr), back up.
// A frame is cut into vertical strips along a grid of columns, each drawn
// with one affine transform of one column of the page's picture: a positive
// scale shows the front, a negative one the mirrored back. Plain arithmetic
// in page points.
#include <vector>

namespace reader {

struct ReaderCurlStrip {
  double sourceStart = 0; // page columns [sourceStart, sourceEnd)
  double sourceEnd = 0;
  double destinationStart = 0; // where sourceStart lands
  double scale = 1;            // destination width per source width; negative: the back

  bool isBack() const { return scale < 0; }
  double destinationEnd() const { return destinationStart + (sourceEnd - sourceStart) * scale; }
  // The grid column the strip lies in.
  long column(double stripWidth) const { return static_cast<long>(sourceStart / stripWidth + 1e-9); }
};

struct ReaderCurlFrame {
  double axis = 0;
  double radius = 0;
  // Columns left of this are drawn flat where they are.
  double flatWidth = 0;
  std::vector<ReaderCurlStrip> strips; // left to right in the page, front strips first
  // The part of the screen the sheet covers; the page underneath shows
  // outside it, and the sheet's shadow falls on it right of the right edge.
  double sheetLeftEdge = 0;
  double sheetRightEdge = 0;
};

// Where a column u points past the axis lands.
double curlColumnPosition(double u, double axis, double radius);

// The curl's radius for a page width.
double curlRadius(double pageWidth);

// The frame at `progress` (0: flat, 1: turned away past the left edge) of a
// forward curl; a backward curl runs the same frames from 1 to 0.
ReaderCurlFrame curlFrame(double pageWidth, double progress, double radius, double stripWidth);

// The eased progress of a curl at a share of its duration.
double curlEasing(double linear);

} // namespace reader
