/*
 * Strokes the rectangle of each region twice, black then white, with one dash pattern at two
 * phases. The save and restore around the loop give the caller's line settings back.
 */
#include "web/touchpaging/WebTouchPagingHint.h"

#include <array>

#include "web/touchpaging/WebTouchPagingRegion.h"

void drawWebTouchPagingHint(cairo_t* cr, WebTouchPagingMode mode, double width, double height) {
  if (mode == WebTouchPagingMode::ebook) return;
  const auto regions = webTouchPagingRegions(mode, width, height);
  if (regions.empty()) return;
  using Style = WebTouchPagingHintStyle;
  const std::array<double, 2> dashes{Style::dashOn, Style::dashOff};
  cairo_save(cr);
  cairo_set_line_width(cr, Style::lineWidth);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, Style::miterLimit);
  for (const auto& region : regions) {
    for (const auto& stroke : {Style::back, Style::front}) {
      cairo_set_source_rgba(cr, stroke.red, stroke.green, stroke.blue, stroke.alpha);
      // The pattern repeats every 2 + 5 = 7 units. Phase 0 inks 0 to 2; phase 3.5 starts inside a
      // gap, so its first dash runs from 3.5 to 5.5.
      cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), stroke.dashPhase);
      cairo_rectangle(cr, region.rect.x, region.rect.y, region.rect.width, region.rect.height);
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}
