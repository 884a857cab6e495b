#include "downloads/views/TalvoDownloadCompletionShape.h"

#include <algorithm>

namespace {
constexpr double arrowHalfWidth = 17;
constexpr double arrowHeight = 22;

// A quadratic curve from the current point, as the cubic cairo draws.
void quadraticTo(cairo_t* cr, double controlX, double controlY, double x, double y) {
  double startX = 0, startY = 0;
  cairo_get_current_point(cr, &startX, &startY);
  cairo_curve_to(cr, startX + 2.0 / 3.0 * (controlX - startX), startY + 2.0 / 3.0 * (controlY - startY),
                 x + 2.0 / 3.0 * (controlX - x), y + 2.0 / 3.0 * (controlY - y), x, y);
}
} // namespace

TalvoDownloadCompletionShape::Geometry TalvoDownloadCompletionShape::geometry(double width, double height) const {
  Geometry shape;
  shape.cornerSize = std::min(width * 0.5, 28.0);
  const double bodyHeight = std::max(height - arrowHeight, 2 * shape.cornerSize);
  shape.bodyTop = arrowOnTop ? height - bodyHeight : 0;
  shape.bodyBottom = shape.bodyTop + bodyHeight;
  // The upper bound is applied last, so it wins when the two cross.
  shape.arrowX = std::max(arrowCenterX, shape.cornerSize + arrowHalfWidth);
  shape.arrowX = std::min(shape.arrowX, width - shape.cornerSize - arrowHalfWidth);
  return shape;
}

void TalvoDownloadCompletionShape::path(cairo_t* cr, double width, double height) const {
  const Geometry shape = geometry(width, height);
  const double r = shape.cornerSize, b = shape.bodyBottom - shape.bodyTop, a = shape.arrowX;
  // Drawn arrow-down; a mirror turns it up. The path keeps device
  // coordinates, so the matrix is restored at once.
  cairo_save(cr);
  if (arrowOnTop) {
    cairo_translate(cr, 0, height);
    cairo_scale(cr, 1, -1);
  }
  cairo_move_to(cr, r, 0);
  cairo_line_to(cr, width - r, 0);
  quadraticTo(cr, width, 0, width, r);
  cairo_line_to(cr, width, b - r);
  quadraticTo(cr, width, b, width - r, b);
  cairo_line_to(cr, a + arrowHalfWidth, b);
  cairo_line_to(cr, a, height);
  cairo_line_to(cr, a - arrowHalfWidth, b);
  cairo_line_to(cr, r, b);
  quadraticTo(cr, 0, b, 0, b - r);
  cairo_line_to(cr, 0, r);
  quadraticTo(cr, 0, 0, r, 0);
  cairo_close_path(cr);
  cairo_restore(cr);
}

bool TalvoDownloadCompletionShape::contains(double width, double height, double x, double y) const {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  path(cr, width, height);
  const bool inside = cairo_in_fill(cr, x, y);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return inside;
}
