#pragma once
// The completion bubble's outline: a body with corners drawn as quadratic
// curves and a 34-wide arrow under it whose tip touches the bottom edge at
// arrowCenterX (held 17 inside the corners). With arrowOnTop the outline is
// mirrored: the arrow rises from the top edge towards a button above it.
#include <cairo.h>

struct TalvoDownloadCompletionShape {
  double arrowCenterX = 0;
  bool arrowOnTop = false;

  struct Geometry {
    double cornerSize = 0;
    double bodyBottom = 0;
    double arrowX = 0;  // where the tip ends up
    double bodyTop = 0; // above it the arrow rises when it is on top

    bool operator==(const Geometry&) const = default;
  };

  Geometry geometry(double width, double height) const;
  // Adds the closed outline of a width × height rectangle at the origin to cr's path.
  void path(cairo_t* cr, double width, double height) const;
  bool contains(double width, double height, double x, double y) const;
};
