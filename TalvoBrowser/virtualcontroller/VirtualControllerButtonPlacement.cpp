/*
 * Finds room for a new round button by trying points in a fixed order and taking the first that
 * fits, so equal inputs give equal places. forNewButton leads the search: next to the anchor
 * first, then around a reference place. Both ways go through onRing, and freeAt alone decides
 * whether a point is inside the area and clear of the other controls. The search works in points,
 * but a result holds its centre as fractions of the viewport and its diameter in points.
 */
#include "virtualcontroller/VirtualControllerButtonPlacement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Placement = VirtualControllerButtonPlacement;

// Built on the first call and kept until the program ends, so forNewButton can hold pointers into
// its layouts.
const ControllerProfile& referenceProfile() {
  static const ControllerProfile reference =
      ControllerProfile::builtInDefault(false, ControllerProfile::builtInLetters());
  return reference;
}

ControllerPlacementFrame resolved(const ControllerPlacement& placement, Placement::Viewport viewport,
                                  ControllerDiameterRange range) {
  return placement.clamped(viewport.width, viewport.height, range);
}

// Compares squares and so needs no root. Two circles of diameter 56 need 28 + 28 + 6 = 62 between
// centres: 61 overlaps, 62 does not. The tolerance keeps rounding from rejecting points that
// onRing puts at exactly that distance.
bool overlaps(Placement::Point point, double radius, const ControllerPlacementFrame& other) {
  const double dx = point.x - other.x, dy = point.y - other.y;
  const double reach = radius + other.diameter / 2 + Placement::gap;
  return dx * dx + dy * dy + Placement::tolerance < reach * reach;
}

} // namespace

std::optional<ControllerPlacement> VirtualControllerButtonPlacement::freeAt(Point point, const ControllerLayout& layout,
                                                                            Viewport viewport, double diameter) {
  // The diameter is capped at the shorter side for the test: 56 in an area 40 wide gives a radius
  // of 20, and only x = 20 fits. The result still carries the diameter as asked.
  const double radius = std::min({viewport.width, viewport.height, diameter}) / 2;
  // Written as a negated "inside" test so that a NaN coordinate is refused as well.
  if (!(point.x >= radius && point.x <= viewport.width - radius && point.y >= radius &&
        point.y <= viewport.height - radius))
    return std::nullopt;
  for (const auto& [id, placement] : layout.buttons)
    if (overlaps(point, radius, resolved(placement, viewport, ControllerLayout::buttonDiameters))) return std::nullopt;
  if (overlaps(point, radius, resolved(layout.joystick, viewport, ControllerLayout::joystickDiameters)))
    return std::nullopt;
  return ControllerPlacement{point.x / viewport.width, point.y / viewport.height, diameter};
}

std::optional<ControllerPlacement> VirtualControllerButtonPlacement::onRing(Point center, double distance,
                                                                            const ControllerLayout& layout,
                                                                            Viewport viewport, double diameter) {
  for (int i = 0; i < ringDirections; ++i) {
    // Clockwise on screen from straight right: y grows downwards.
    const double angle = i * std::numbers::pi / (ringDirections / 2);
    const Point candidate{center.x + distance * std::cos(angle), center.y + distance * std::sin(angle)};
    if (auto placement = freeAt(candidate, layout, viewport, diameter)) return placement;
  }
  return std::nullopt;
}

std::optional<ControllerPlacement> VirtualControllerButtonPlacement::beside(std::string_view anchorID,
                                                                            const ControllerLayout& layout,
                                                                            Viewport viewport,
                                                                            std::optional<double> diameter) {
  const auto anchor = layout.buttons.find(std::string(anchorID));
  if (anchor == layout.buttons.end()) return std::nullopt;
  const auto frame = resolved(anchor->second, viewport, ControllerLayout::buttonDiameters);
  // Without a wanted size the new button takes the anchor's stored diameter, while the distance
  // below uses the anchor's size as resolved for this viewport.
  const double d = diameter.value_or(anchor->second.diameter);
  // Leaves exactly the gap between the two edges: an anchor of 56 and a new button of 44 give 50 +
  // 6 = 56 between centres.
  const double distance = (frame.diameter + std::min({viewport.width, viewport.height, d})) / 2 + gap;
  return onRing({frame.x, frame.y}, distance, layout, viewport, d);
}

std::optional<ControllerPlacement>
VirtualControllerButtonPlacement::forNewButton(const ControllerLayout& layout, ControllerOrientation orientation,
                                               const std::optional<std::string>& anchorID, Viewport viewport,
                                               std::optional<double> diameter) {
  if (anchorID)
    if (auto placement = beside(*anchorID, layout, viewport, diameter)) return placement;

  const ControllerLayout& referenceLayout = referenceProfile().layout(orientation);
  const auto find = [&](std::string_view id) -> const ControllerPlacement* {
    const auto found = referenceLayout.buttons.find(std::string(id));
    return found == referenceLayout.buttons.end() ? nullptr : &found->second;
  };
  const ControllerPlacement fallback{0.5, 0.5, fallbackButtonDiameter};
  // The centre is the anchor's place in the built-in layout, not in the current one; an anchor
  // unknown there falls back to the reference button, and then to the middle of the area.
  const ControllerPlacement* reference = anchorID ? find(*anchorID) : nullptr;
  if (!reference) reference = find(referenceButtonID);
  if (!reference) reference = &fallback;

  const double d = diameter ? *diameter : (anchorID ? reference->diameter : fallbackButtonDiameter);
  const auto frame = resolved(*reference, viewport, ControllerLayout::buttonDiameters);
  // The reference place itself is tried only when there is no anchor.
  if (!anchorID)
    if (auto placement = freeAt({frame.x, frame.y}, layout, viewport, d)) return placement;
  // Ring radii grow by the reference's diameter plus the gap: 62, 124 and so on for 56. With an
  // anchor the first ring is skipped, which leaves 7 rings of 64 points.
  for (int ring = anchorID ? 2 : 1; ring <= maximumRings; ++ring)
    if (auto placement = onRing({frame.x, frame.y}, (frame.diameter + gap) * ring, layout, viewport, d))
      return placement;
  return std::nullopt;
}
