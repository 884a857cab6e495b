/*
 * Cuts the page area into a page-up and a page-down rectangle, and finds the direction under a
 * point by testing them in that order.
 */
#include "web/touchpaging/WebTouchPagingRegion.h"

#include <algorithm>

std::vector<WebTouchPagingRegion> webTouchPagingRegions(WebTouchPagingMode mode, double w, double h) {
  // Written as negations so that NaN is turned away along with zero and negative sizes.
  if (!(w > 0) || !(h > 0)) return {};
  using M = WebTouchPagingMeasures;
  // Shares rule small areas and limits rule large ones: a width of 300 gives 126, a width of 1000
  // gives 150 instead of 420. Below one half, the share also keeps left and right regions apart.
  const double s = std::min(M::sideShare * w, M::sideLimit);
  const double c = std::min(M::cornerShare * h, M::cornerLimit);
  const double b = std::min(M::bandShare * h, M::bandLimit);
  const std::string raw(toRaw(mode));
  auto pair = [](std::string upID, WebTouchPagingRect up, std::string downID, WebTouchPagingRect down) {
    return std::vector<WebTouchPagingRegion>{{std::move(upID), up, WebTouchPagingDirection::pageUp},
                                             {std::move(downID), down, WebTouchPagingDirection::pageDown}};
  };
  switch (mode) {
  // The two corners stack up from the bottom edge: with h = 500, c is 140, so the upper spans 220
  // to 360 and the lower 360 to 500.
  case WebTouchPagingMode::left: return pair(raw + "-upper", {0, h - 2 * c, s, c}, raw + "-lower", {0, h - c, s, c});
  case WebTouchPagingMode::right:
    return pair(raw + "-upper", {w - s, h - 2 * c, s, c}, raw + "-lower", {w - s, h - c, s, c});
  case WebTouchPagingMode::middleLeftRight:
    return pair("middle-left", {0, (h - b) / 2, s, b}, "middle-right", {w - s, (h - b) / 2, s, b});
  case WebTouchPagingMode::bottomLeftRight:
    return pair("bottom-left", {0, h - b, s, b}, "bottom-right", {w - s, h - b, s, b});
  case WebTouchPagingMode::long_: return pair("long-left", {0, 0, s, h}, "long-right", {w - s, 0, s, h});
  case WebTouchPagingMode::ebook: return pair("ebook-left", {0, 0, w / 2, h}, "ebook-right", {w / 2, 0, w / 2, h});
  }
  return {};
}

std::optional<WebTouchPagingDirection> webTouchPagingDirection(WebTouchPagingMode mode, double width, double height,
                                                               double x, double y) {
  for (const auto& region : webTouchPagingRegions(mode, width, height))
    if (region.rect.contains(x, y)) return region.direction;
  return std::nullopt;
}
