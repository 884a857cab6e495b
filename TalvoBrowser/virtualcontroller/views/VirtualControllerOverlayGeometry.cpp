/*
 * Turns stored placements, given as fractions of an area, into frames in points, and turns drags
 * back into placements. controlArea() yields the area that controlFrame() and placementAt() share,
 * so both must be given the same one to agree. The y axis points down. Limits that may cross in a
 * small window go through raiseThenLower(), because std::clamp is undefined when its lower bound
 * exceeds the upper one.
 */
#include "virtualcontroller/views/VirtualControllerOverlayGeometry.h"

#include <algorithm>
#include <cmath>

// The smallest rectangle around both, gaps included: {10, 10, 20, 20} and {50, 0, 10, 10} give
// {10, 0, 50, 30}. An all-zero rectangle counts as a point at the origin and stretches the result
// to there.
VirtualControllerRect VirtualControllerRect::united(const VirtualControllerRect& other) const {
  const double left = std::min(minX(), other.minX());
  const double top = std::min(minY(), other.minY());
  const double right = std::max(maxX(), other.maxX());
  const double bottom = std::max(maxY(), other.maxY());
  return {left, top, right - left, bottom - top};
}

namespace overlaygeometry {

namespace {

// Half the handle's side: a centre kept this far from an edge keeps the whole square inside.
constexpr double handleReachInset = handleSide / 2;
constexpr double selectedCenterPassRadius = 12;

// Raised to the lower bound first, then lowered to the upper one, so a range
// narrower than nothing ends at the upper bound.
double raiseThenLower(double value, double low, double high) { return std::min(std::max(value, low), high); }

// Checked before the clamp, so that infinity lands in the middle like NaN and not at an edge.
double fraction(double value) {
  if (!std::isfinite(value)) return 0.5;
  return std::clamp(value, 0.0, 1.0);
}

} // namespace

// Bounds of 400 × 300 without insets give {8, 8, 384, 284}. A width of 50 would leave 34 and is
// raised to 44, so a tiny area may reach past the bounds; in return placementAt() never divides by
// zero.
VirtualControllerRect controlArea(const VirtualControllerRect& bounds, const VirtualControllerInsets& insets) {
  VirtualControllerRect area{bounds.x + insets.left, bounds.y + insets.top, bounds.width - insets.left - insets.right,
                             bounds.height - insets.top - insets.bottom};
  area.x += areaMargin;
  area.y += areaMargin;
  area.width = std::max(area.width - 2 * areaMargin, minimumAreaSide);
  area.height = std::max(area.height - 2 * areaMargin, minimumAreaSide);
  return area;
}

VirtualControllerRect controlFrame(const VirtualControllerOverlayPlacement& placement, const VirtualControllerRect& area,
                                   double minimumDiameter, double maximumDiameter) {
  const double x = fraction(placement.x);
  const double y = fraction(placement.y);
  double diameter = std::isfinite(placement.diameter) ? placement.diameter : minimumDiameter;
  // The order sets the priority: the minimum beats the maximum, and the area's shorter side beats
  // both. A stick with a minimum of 88 in an area 44 high becomes 44.
  diameter = std::min(diameter, maximumDiameter);
  diameter = std::max(diameter, minimumDiameter);
  diameter = std::min(diameter, std::min(area.width, area.height));
  const double r = diameter / 2;
  // Fractions place the centre, which is then pulled in by the radius: x = 1 in an area from 8 to
  // 392 means 392, and a diameter of 132 moves it to 326.
  const VirtualControllerPoint center{raiseThenLower(area.minX() + x * area.width, area.minX() + r, area.maxX() - r),
                                      raiseThenLower(area.minY() + y * area.height, area.minY() + r, area.maxY() - r)};
  return VirtualControllerRect::around(center, diameter, diameter);
}

double visualOpacity(double opacity) {
  if (!std::isfinite(opacity)) return fallbackVisualOpacity;
  return std::clamp(opacity, minimumVisualOpacity, maximumVisualOpacity);
}

// Unlike controlFrame(), this uses the fallback and not the minimum for an unusable diameter, and
// ignores the area: a stick without a placement has 132, one stored as 300 has 220.
double currentDiameter(const std::optional<VirtualControllerOverlayPlacement>& placement,
                       const VirtualControllerDiameterLimits& limits) {
  if (!placement || !std::isfinite(placement->diameter)) return limits.fallback;
  return std::min(std::max(placement->diameter, limits.minimum), limits.maximum);
}

// Reverses controlFrame(). In the area {8, 8, 384, 284}, a 56-point button dropped at (400, 150)
// is held at x = 364 and stored as about (0.927, 0.5). The radius is limited by the area but the
// diameter is not, so a small window doesn't shrink the stored size.
VirtualControllerOverlayPlacement placementAt(VirtualControllerPoint center, double diameter,
                                              const VirtualControllerRect& area) {
  const double r = std::min(diameter, std::min(area.width, area.height)) / 2;
  const double x = raiseThenLower(center.x, area.minX() + r, area.maxX() - r);
  const double y = raiseThenLower(center.y, area.minY() + r, area.maxY() - r);
  return {(x - area.minX()) / area.width, (y - area.minY()) / area.height, diameter};
}

double resizedDiameter(double originDiameter, VirtualControllerPoint translation,
                       const VirtualControllerDiameterLimits& limits) {
  // Up is negative y, so the subtraction makes a drag to the upper right positive and one along
  // the other diagonal zero. A drag of (10, -10) is 14.14 points of radius, which takes a diameter
  // of 56 to about 84.3.
  const double delta = (translation.x - translation.y) / std::sqrt(2.0);
  return std::min(std::max(originDiameter + 2 * delta, limits.minimum), limits.maximum);
}

// The bounds are the distances to the area's edges: a group from 300 to 380 in an area from 8 to
// 392 may move by -292 to 12, so 40 becomes 12. A group wider than the area ends with its right
// edge on the area's.
VirtualControllerPoint clampedGroupTranslation(VirtualControllerPoint translation, const VirtualControllerRect& group,
                                               const VirtualControllerRect& area) {
  return {raiseThenLower(translation.x, area.minX() - group.minX(), area.maxX() - group.maxX()),
          raiseThenLower(translation.y, area.minY() - group.minY(), area.maxY() - group.maxY())};
}

ResizeHandlePlacement resizeHandlePlacement(const VirtualControllerRect& control,
                                            const VirtualControllerRect& overlay) {
  const VirtualControllerPoint c = control.center();
  // The radius divided by √2 is the offset on each axis of the rim's point at 45 degrees: about
  // 46.7 for a diameter of 132.
  const double k = control.width / 2 / std::sqrt(2.0);
  const VirtualControllerPoint p{c.x + k, c.y - k};
  const double originX =
      raiseThenLower(p.x, overlay.minX() + handleReachInset, overlay.maxX() - handleReachInset) - handleReachInset;
  const double originY =
      raiseThenLower(p.y, overlay.minY() + handleReachInset, overlay.maxY() - handleReachInset) - handleReachInset;
  // The frame is held inside the overlay but the glyph stays on the rim. With the overlay ending
  // at 400 and the rim's point at 390, the frame starts at 356 and the glyph sits at 34 instead of
  // the usual 22.
  return {{originX, originY, handleSide, handleSide},
          {p.x - originX, p.y - originY},
          {c.x - originX, c.y - originY}};
}

ChromeFrames chromeFrames(const VirtualControllerRect& a, bool editing,
                          const std::optional<VirtualControllerRect>& buttonUnion) {
  constexpr double toolsSide = 44;
  constexpr double titleHalfWidth = 100;
  constexpr double titleHeight = 32;
  constexpr double actionsTop = 38;
  constexpr double actionsReserve = 50;
  constexpr double actionsWidth = 254;
  constexpr double actionsHeight = 44;
  constexpr double groupHalfWidth = 32;
  constexpr double groupWidth = 64;
  constexpr double groupHeight = 30;
  constexpr double groupLift = 34;
  constexpr double belowEditingChrome = 88;
  constexpr double statusReserve = 52;
  constexpr double statusWidth = 300;
  constexpr double statusHeight = 44;

  ChromeFrames frames;
  frames.tools = {a.maxX() - toolsSide, a.minY(), toolsSide, toolsSide};
  frames.editingTitle = {a.midX() - std::min(a.width / 2, titleHalfWidth), a.minY(), std::min(a.width, 2 * titleHalfWidth),
                         titleHeight};
  // The reserve of 50 leaves room for the 44-point tools, whose lower edge reaches below the top
  // of this row.
  frames.editingActions = {a.minX(), a.minY() + actionsTop, std::max(0.0, std::min(a.width - actionsReserve, actionsWidth)),
                           actionsHeight};
  if (buttonUnion) {
    // The handle lies 34 above the topmost button and is 30 high, leaving a gap of 4. It is held
    // at least 88 below the area's top, clear of the actions that end at 82, unless the area is
    // too low for that.
    frames.groupHandle = VirtualControllerRect{
        raiseThenLower(buttonUnion->midX() - groupHalfWidth, a.minX(), a.maxX() - groupWidth),
        raiseThenLower(buttonUnion->minY() - groupLift, a.minY() + belowEditingChrome, a.maxY() - groupHeight),
        std::min(a.width, groupWidth), groupHeight};
  }
  // While editing, the status moves below the title and actions; in an area 100 high it rises from
  // 88 to 56 so that it still fits.
  frames.status = {a.minX(), editing ? std::min(a.minY() + belowEditingChrome, a.maxY() - statusHeight) : a.minY(),
                   std::max(0.0, std::min(a.width - statusReserve, statusWidth)), statusHeight};
  return frames;
}

// The comparison is strict, so a square window, or one still at 0 × 0, isn't turned.
bool shouldRotateControls(const VirtualControllerOverlayConfiguration& configuration, double width, double height) {
  // A desktop window has no interface orientation of its own: its shape decides.
  return configuration.allowsButtonOrientation &&
         configuration.buttonOrientation == ControllerButtonOrientation::landscape && width < height;
}

VirtualControllerInsets turnedInsets(const VirtualControllerInsets& insets) {
  // After the clockwise turn the content's top lies along the host's right edge and its left along
  // the host's top, so each side takes the inset of the edge it now touches.
  return {.top = insets.right, .left = insets.top, .bottom = insets.left, .right = insets.bottom};
}

// The rim counts as inside. A box that isn't square uses its shorter side: in 100 × 60 the radius
// is 30, so (85, 30), 35 from the centre, is outside.
bool insideCircle(double width, double height, double x, double y) {
  return std::hypot(x - width / 2, y - height / 2) <= std::min(width, height) / 2;
}

bool resizeHandleTakes(double width, double height, VirtualControllerPoint controlCenter, double x, double y) {
  // Tested before the circle, because the handle can cover the control's centre: on a 44-point
  // button the two centres are only 22 apart, and less once the handle is pushed in from an edge.
  // Without this pass the handle would take presses meant for the control.
  if (std::hypot(x - controlCenter.x, y - controlCenter.y) <= selectedCenterPassRadius) return false;
  return insideCircle(width, height, x, y);
}

} // namespace overlaygeometry
