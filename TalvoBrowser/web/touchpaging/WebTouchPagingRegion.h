#pragma once
// Where the two regions of a layout lie for a page area of a given size, and
// which of them holds a point. Built afresh for every press: two rectangles
// and at most two containment tests.
#include <optional>
#include <string>
#include <vector>

#include "web/touchpaging/WebTouchPagingMode.h"

enum class WebTouchPagingDirection { pageUp, pageDown };

struct WebTouchPagingRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  // Left and top edges belong to the rectangle, right and bottom edges do not.
  bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
  bool operator==(const WebTouchPagingRect&) const = default;
};

struct WebTouchPagingRegion {
  std::string id; // unique within a layout
  WebTouchPagingRect rect;
  WebTouchPagingDirection direction;
  bool operator==(const WebTouchPagingRegion&) const = default;
};

// The measures the regions are cut with.
struct WebTouchPagingMeasures {
  static constexpr double sideShare = 0.42;
  static constexpr double sideLimit = 150;
  static constexpr double cornerShare = 0.28;
  static constexpr double cornerLimit = 150;
  static constexpr double bandShare = 0.46;
  static constexpr double bandLimit = 250;
};

// Page-up region first, page-down second; empty when width or height is not positive.
std::vector<WebTouchPagingRegion> webTouchPagingRegions(WebTouchPagingMode mode, double width, double height);

// The direction of the first region that holds the point, or none.
std::optional<WebTouchPagingDirection> webTouchPagingDirection(WebTouchPagingMode mode, double width, double height,
                                                               double x, double y);
