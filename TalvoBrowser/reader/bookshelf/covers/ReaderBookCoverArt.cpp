/*
 * Draws the small emblems used on generated covers, as vector paths in fractions of the drawing's
 * width and height, so one drawing serves any size. drawReaderBookCoverArt() saves the context,
 * clips it to the emblem's box, builds a Canvas and passes it to the function for the chosen kind.
 * These build a path, fill or stroke it while keeping it, then clear it with done() before the
 * next shape. Later shapes cover earlier ones, so the order of the calls is part of the picture.
 * The widget at the end only holds a kind and two colours and calls the same function.
 */
#include "reader/bookshelf/covers/ReaderBookCoverArt.h"

#include <algorithm>
#include <cmath>

#include "app/style/Accessibility.h"

namespace {

using Art = ReaderBookCoverStyle::Art;

constexpr double lineWidthOfWidth = 0.11;
// Keeps small emblems legible: at width 20 the share would be 2.2, so 2.4 is used; at width 100 it
// is 11.
constexpr double minimumLineWidth = 2.4;
constexpr double miterLimit = 10;

// The canvas: fractions of W and H to user space.
struct Canvas {
  // Borrowed from the caller; Canvas neither references nor releases it.
  cairo_t* cr;
  double w, h;
  double lineWidth;

  double x(double fraction) const { return fraction * w; }
  double y(double fraction) const { return fraction * h; }

  // The opacity multiplies the colour's own alpha: alpha 0.5 at opacity 0.62 paints at 0.31.
  void source(reader::ReaderColor color, double opacity = 1) const {
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * opacity);
  }
  // The common outline: round caps and joins.
  void outline(reader::ReaderColor color, double opacity = 1) const {
    source(color, opacity);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(cr, miterLimit);
    // The path is kept after the stroke, as it is after a fill, so one shape can take both; done()
    // must follow before another shape begins.
    cairo_stroke_preserve(cr);
  }
  // A fixed-width stroke with round caps and miter joins.
  void fixedStroke(reader::ReaderColor color, double opacity, double width) const {
    source(color, opacity);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, miterLimit);
    cairo_stroke_preserve(cr);
  }
  void fill(reader::ReaderColor color, double opacity = 1) const {
    source(color, opacity);
    cairo_fill_preserve(cr);
  }
  // Without this the next fill or stroke would paint the previous shape again along with the new
  // one.
  void done() const { cairo_new_path(cr); }

  // Radii are in points and do not scale.
  void roundedRect(double fx, double fy, double fw, double fh, double radius) const {
    roundedRectPoints(x(fx), y(fy), x(fw), y(fh), radius);
  }
  void roundedRectPoints(double left, double top, double width, double height, double radius) const {
    // Limits the radius to half the shorter side. Because the radius is in points, this matters
    // most on small emblems.
    const double r = std::max(0.0, std::min({radius, width / 2, height / 2}));
    cairo_new_sub_path(cr);
    cairo_arc(cr, left + width - r, top + r, r, -M_PI / 2, 0);
    cairo_arc(cr, left + width - r, top + height - r, r, 0, M_PI / 2);
    cairo_arc(cr, left + r, top + height - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, left + r, top + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
  }
  void ellipse(double fx, double fy, double fw, double fh) const {
    const double width = x(fw), height = y(fh);
    // Scaling by zero would put the cairo context into an error state and stop later drawing.
    if (width <= 0 || height <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, x(fx) + width / 2, y(fy) + height / 2);
    cairo_scale(cr, width / 2, height / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    // Restoring the matrix keeps the path already built but returns the pen to normal, so the
    // outline has an even width instead of being stretched with the ellipse.
    cairo_restore(cr);
  }
  void line(double x1, double y1, double x2, double y2) const {
    cairo_move_to(cr, x(x1), y(y1));
    cairo_line_to(cr, x(x2), y(y2));
  }
  void moveTo(double fx, double fy) const { cairo_move_to(cr, x(fx), y(fy)); }
  void curveTo(double c1x, double c1y, double c2x, double c2y, double ex, double ey) const {
    cairo_curve_to(cr, x(c1x), y(c1y), x(c2x), y(c2y), x(ex), y(ey));
  }
  // A quadratic curve as its cubic equivalent.
  void quadTo(double cx, double cy, double ex, double ey) const {
    // Needs a current point, so a moveTo must come first. The cubic's control points lie two
    // thirds of the way from either end to the quadratic's one: ends 0 and 60 with control 30 give
    // 20 and 40.
    double sx = 0, sy = 0;
    cairo_get_current_point(cr, &sx, &sy);
    const double px = x(cx), py = y(cy), qx = x(ex), qy = y(ey);
    cairo_curve_to(cr, sx + 2.0 / 3 * (px - sx), sy + 2.0 / 3 * (py - sy), qx + 2.0 / 3 * (px - qx),
                   qy + 2.0 / 3 * (py - qy), qx, qy);
  }
};

void candle(const Canvas& c, reader::ReaderColor color, reader::ReaderColor soft) {
  c.roundedRect(0.34, 0.35, 0.36, 0.50, 4);
  // Filled before it is outlined, since the fill would otherwise cover the inner half of the
  // stroke.
  c.fill(soft);
  c.outline(color);
  c.done();
  c.moveTo(0.51, 0.32);
  c.curveTo(0.28, 0.18, 0.53, 0.08, 0.50, 0);
  c.curveTo(0.78, 0.16, 0.68, 0.31, 0.51, 0.32);
  cairo_close_path(c.cr);
  c.fill(color, 0.62);
  c.done();
  c.line(0.16, 0.92, 0.85, 0.92);
  c.outline(color);
  c.done();
}

void cloud(const Canvas& c, reader::ReaderColor color, reader::ReaderColor soft) {
  c.roundedRect(0.08, 0.40, 0.84, 0.40, 12);
  c.fill(soft);
  c.outline(color);
  c.done();
  // Spans y 0.17 to 0.59 and so overlaps the body, which starts at 0.40; drawn second, it lies
  // over the body's top edge.
  c.ellipse(0.31, 0.17, 0.40, 0.42);
  c.fill(soft);
  c.outline(color);
  c.done();
  for (const double x : {0.32, 0.64}) {
    c.line(x, 0.86, x, 0.98);
    c.outline(color, 0.58);
    c.done();
  }
}

void cup(const Canvas& c, reader::ReaderColor color, reader::ReaderColor soft) {
  c.roundedRect(0.10, 0.40, 0.66, 0.38, 7);
  c.fill(soft);
  c.outline(color);
  c.done();
  // Starts at x 0.72, inside the body's right edge at 0.76, so the two join; it has no fill, so
  // the body shows through.
  c.ellipse(0.72, 0.48, 0.24, 0.22);
  c.outline(color);
  c.done();
  c.moveTo(0.05, 0.88);
  // The control point at 1.03 is below the canvas, but the curve itself dips only to 0.955.
  c.quadTo(0.45, 1.03, 0.86, 0.88);
  c.outline(color, 0.48);
  c.done();
  for (const double x : {0.27, 0.55}) {
    c.line(x, 0.28, x, 0.08);
    c.outline(color, 0.42);
    c.done();
  }
}

void feather(const Canvas& c, reader::ReaderColor color, reader::ReaderColor soft) {
  c.moveTo(0.18, 0.82);
  // The control point at y -0.04 only pulls the curve, which itself stays just inside the top of
  // the canvas.
  c.curveTo(0.02, 0.42, 0.43, -0.04, 0.73, 0.01);
  c.curveTo(1.02, 0.37, 0.63, 0.76, 0.18, 0.82);
  cairo_close_path(c.cr);
  c.fill(soft);
  c.outline(color);
  c.done();
  c.line(0.08, 0.99, 0.64, 0.24);
  c.outline(color, 0.68);
  c.done();
  // In points, so these strokes keep their width while the outline grows with the emblem.
  constexpr double barbWidth = 2;
  c.line(0.42, 0.433, 0.15, 0.5704);
  c.fixedStroke(color, 0.32, barbWidth);
  c.done();
  c.line(0.60, 0.37, 0.33, 0.592);
  c.fixedStroke(color, 0.32, barbWidth);
  c.done();
}

void flower(const Canvas& c, reader::ReaderColor color, reader::ReaderColor soft) {
  constexpr double petal = 0.30;
  // The first element is spelled as a pair so that the type of the braced list can be deduced. The
  // four circles sit around (0.5, 0.46) and slightly overlap the middle one, which is painted
  // after them to stay on top.
  for (const auto& [x, y] : {std::pair{0.35, 0.04}, {0.61, 0.31}, {0.35, 0.57}, {0.09, 0.31}}) {
    c.ellipse(x, y, petal, petal);
    c.fill(soft);
    c.done();
  }
  c.ellipse(0.35, 0.31, petal, petal);
  c.fill(color);
  c.done();
  constexpr double stemWidth = 3;
  c.line(0.16, 0.94, 0.82, 0.72);
  c.fixedStroke(color, 0.52, stemWidth);
  c.done();
}

void key(const Canvas& c, reader::ReaderColor color, reader::ReaderColor soft) {
  c.ellipse(0.02, 0.08, 0.46, 0.46);
  c.fill(soft);
  c.outline(color);
  c.done();
  // Starts at the ring's edge: on a square canvas (0.42, 0.46) is about 0.227 from its centre, and
  // the radius is 0.23.
  c.line(0.42, 0.46, 0.92, 0.79);
  c.outline(color);
  c.done();
  // The slanted line passes x 0.70 at y 0.645 and x 0.84 at about 0.74, so both strokes, which
  // start at 0.65, meet it.
  for (const double x : {0.70, 0.84}) {
    c.line(x, 0.65, x, 0.90);
    c.outline(color);
    c.done();
  }
}

void leaf(const Canvas& c, reader::ReaderColor color, reader::ReaderColor soft) {
  c.moveTo(0.14, 0.76);
  c.curveTo(0.16, 0.25, 0.56, 0.02, 0.84, 0.10);
  c.curveTo(0.92, 0.58, 0.58, 0.91, 0.14, 0.76);
  cairo_close_path(c.cr);
  c.fill(soft);
  c.outline(color);
  c.done();
  c.line(0.08, 0.91, 0.66, 0.33);
  c.outline(color, 0.72);
  c.done();
  constexpr double markWidth = 4, markHeight = 3, markRadius = 2;
  // Begins left of the canvas, so the clip trims it: at width 50 it starts at -1 and 3 of its 4
  // points show. The radius of 2 is held to 1.5 by the height of 3.
  c.roundedRectPoints(-0.02 * c.w, 0.86 * c.h, markWidth, markHeight, markRadius);
  c.fill(color, 0.42);
  c.done();
}

void moon(const Canvas& c, reader::ReaderColor color, reader::ReaderColor soft) {
  c.ellipse(0.25, 0.10, 0.66, 0.66);
  c.fill(soft);
  c.done();
  // Laid over the soft disc and shifted left by 0.17 of the width, which leaves a crescent of the
  // first disc uncovered on the right.
  c.ellipse(0.08, 0.12, 0.66, 0.66);
  c.fill(color);
  c.done();
  c.ellipse(0.76, 0.08, 0.18, 0.18);
  c.fill(color, 0.34);
  c.done();
}

void mountain(const Canvas& c, reader::ReaderColor color, reader::ReaderColor soft) {
  c.moveTo(0.02, 0.89);
  // One polygon with peaks at x 0.34 and 0.73 and a dip between them; it starts and ends at y
  // 0.89, so closing it draws a level base.
  for (const auto& [x, y] : {std::pair{0.34, 0.27}, {0.51, 0.62}, {0.73, 0.18}, {0.98, 0.89}})
    cairo_line_to(c.cr, c.x(x), c.y(y));
  cairo_close_path(c.cr);
  c.fill(color);
  c.done();
  c.ellipse(0.39, 0.01, 0.22, 0.22);
  c.fill(soft);
  c.done();
}

void toast(const Canvas& c, reader::ReaderColor color, reader::ReaderColor soft) {
  c.roundedRect(0.28, 0.30, 0.62, 0.54, 7);
  c.fill(soft);
  c.outline(color);
  c.done();
  c.moveTo(0.43, 0.34);
  // An open curve that is only stroked. Both ends lie at y 0.34, just inside the body's top at
  // 0.30, so they join it, and it rises to about 0.145.
  c.curveTo(0.43, 0.08, 0.72, 0.08, 0.72, 0.34);
  c.outline(color);
  c.done();
  constexpr double markRadius = 2;
  c.roundedRect(0.08, 0.77, 0.10, 0.06, markRadius);
  c.fill(color, 0.42);
  c.done();
  c.roundedRect(0, 0.92, 0.07, 0.05, markRadius);
  c.fill(color, 0.42);
  c.done();
}

} // namespace

double readerBookCoverArtLineWidth(double width) { return std::max(lineWidthOfWidth * width, minimumLineWidth); }

void drawReaderBookCoverArt(cairo_t* cr, ReaderBookCoverStyle::Art kind, reader::ReaderColor color, reader::ReaderColor softColor,
                            double width, double height) {
  if (!cr || !(width > 0) || !(height > 0)) return;
  cairo_save(cr);
  // Cuts off whatever reaches past the box, such as thick strokes near an edge and marks that
  // start outside it.
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_clip(cr);
  cairo_new_path(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  const Canvas canvas{cr, width, height, readerBookCoverArtLineWidth(width)};
  switch (kind) {
  case Art::candle: candle(canvas, color, softColor); break;
  case Art::cloud: cloud(canvas, color, softColor); break;
  case Art::cup: cup(canvas, color, softColor); break;
  case Art::feather: feather(canvas, color, softColor); break;
  case Art::flower: flower(canvas, color, softColor); break;
  case Art::key: key(canvas, color, softColor); break;
  case Art::leaf: leaf(canvas, color, softColor); break;
  case Art::moon: moon(canvas, color, softColor); break;
  case Art::mountain: mountain(canvas, color, softColor); break;
  case Art::toast: toast(canvas, color, softColor); break;
  }
  // Gives the caller back its clip, source, line settings and fill rule. The path is not part of
  // the saved state, which is why the drawings end with done().
  cairo_restore(cr);
}

ReaderBookCoverArt::ReaderBookCoverArt(ReaderBookCoverStyle::Art kind, reader::ReaderColor color, reader::ReaderColor softColor)
    : kind(kind), color(color), softColor(softColor) {
  // The emblem is decoration, so assistive technology skips it and, with targeting off, so does
  // the pointer.
  setAccessibleHidden(*this, true);
  set_can_target(false);
}

void ReaderBookCoverArt::set(ReaderBookCoverStyle::Art newKind, reader::ReaderColor newColor, reader::ReaderColor newSoftColor) {
  kind = newKind;
  color = newColor;
  softColor = newSoftColor;
  queue_draw();
}

void ReaderBookCoverArt::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const int width = get_width(), height = get_height();
  // A size of zero is normal before the widget has been allocated; there is nothing to draw then.
  if (width <= 0 || height <= 0) return;
  auto cr = snapshot->append_cairo(Gdk::Rectangle(0, 0, width, height));
  drawReaderBookCoverArt(cr->cobj(), kind, color, softColor, width, height);
}
