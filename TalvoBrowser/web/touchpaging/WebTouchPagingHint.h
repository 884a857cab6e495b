#pragma once
// The dashed outlines of a layout's regions: black dashes with white ones in
// their gaps, so they show on light and dark pages alike. Nothing for ebook,
// whose halves cover the whole page.
#include <cairo.h>

#include "web/touchpaging/WebTouchPagingMode.h"

struct WebTouchPagingHintStroke {
  double red, green, blue, alpha;
  double dashPhase;
};

struct WebTouchPagingHintStyle {
  static constexpr double lineWidth = 1;
  static constexpr double dashOn = 2;
  static constexpr double dashOff = 5;
  static constexpr double miterLimit = 10;
  static constexpr WebTouchPagingHintStroke back{0, 0, 0, 0.75, 0};
  static constexpr WebTouchPagingHintStroke front{1, 1, 1, 0.82, 3.5};
};

// Outlines the regions of the layout for a width × height area onto the context.
void drawWebTouchPagingHint(cairo_t* cr, WebTouchPagingMode mode, double width, double height);
