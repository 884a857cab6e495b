// Where a new action button goes: beside an existing button when both
// orientations leave room there, otherwise on rings around the place the WASD
// built-in gives its J button, always inside the area and clear of every
// other control by the gap.
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Model = VirtualControllerSessionModel;

const ControllerProfile& referenceProfile() {
  static const ControllerProfile reference =
      ControllerProfile::builtInDefault(false, ControllerProfile::builtInLetters());
  return reference;
}

ControllerPlacementFrame resolved(const ControllerPlacement& placement, Model::LayoutViewport viewport,
                                  ControllerDiameterRange range) {
  return placement.clamped(viewport.width, viewport.height, range);
}

bool overlaps(Model::LayoutPoint point, double radius, const ControllerPlacementFrame& other) {
  const double dx = point.x - other.x, dy = point.y - other.y;
  const double reach = radius + other.diameter / 2 + Model::placementGap;
  return dx * dx + dy * dy + Model::placementTolerance < reach * reach;
}

} // namespace

std::optional<ControllerPlacement> VirtualControllerSessionModel::freePlacement(LayoutPoint point,
                                                                                const ControllerLayout& layout,
                                                                                LayoutViewport viewport,
                                                                                double diameter) {
  const double radius = std::min({viewport.width, viewport.height, diameter}) / 2;
  if (!(point.x >= radius && point.x <= viewport.width - radius && point.y >= radius &&
        point.y <= viewport.height - radius))
    return std::nullopt;
  for (const auto& [id, placement] : layout.buttons)
    if (overlaps(point, radius, resolved(placement, viewport, ControllerLayout::buttonDiameters))) return std::nullopt;
  if (overlaps(point, radius, resolved(layout.joystick, viewport, ControllerLayout::joystickDiameters)))
    return std::nullopt;
  return ControllerPlacement{point.x / viewport.width, point.y / viewport.height, diameter};
}

std::optional<ControllerPlacement> VirtualControllerSessionModel::ringPlacement(LayoutPoint center, double distance,
                                                                                const ControllerLayout& layout,
                                                                                LayoutViewport viewport,
                                                                                double diameter) {
  for (int i = 0; i < ringDirections; ++i) {
    // Clockwise on screen from straight right: y grows downwards.
    const double angle = i * std::numbers::pi / (ringDirections / 2);
    const LayoutPoint candidate{center.x + distance * std::cos(angle), center.y + distance * std::sin(angle)};
    if (auto placement = freePlacement(candidate, layout, viewport, diameter)) return placement;
  }
  return std::nullopt;
}

std::optional<ControllerPlacement> VirtualControllerSessionModel::placementBeside(std::string_view anchorID,
                                                                                  const ControllerLayout& layout,
                                                                                  LayoutViewport viewport,
                                                                                  std::optional<double> diameter) {
  const auto anchor = layout.buttons.find(std::string(anchorID));
  if (anchor == layout.buttons.end()) return std::nullopt;
  const auto frame = resolved(anchor->second, viewport, ControllerLayout::buttonDiameters);
  const double d = diameter.value_or(anchor->second.diameter);
  const double distance = (frame.diameter + std::min({viewport.width, viewport.height, d})) / 2 + placementGap;
  return ringPlacement({frame.x, frame.y}, distance, layout, viewport, d);
}

std::optional<ControllerPlacement>
VirtualControllerSessionModel::newButtonPlacement(const ControllerLayout& layout, ControllerOrientation orientation,
                                                  const std::optional<std::string>& anchorID, LayoutViewport viewport,
                                                  std::optional<double> diameter) {
  if (anchorID)
    if (auto beside = placementBeside(*anchorID, layout, viewport, diameter)) return beside;

  const ControllerLayout& referenceLayout = referenceProfile().layout(orientation);
  const auto find = [&](std::string_view id) -> const ControllerPlacement* {
    const auto found = referenceLayout.buttons.find(std::string(id));
    return found == referenceLayout.buttons.end() ? nullptr : &found->second;
  };
  const ControllerPlacement fallback{0.5, 0.5, fallbackButtonDiameter};
  const ControllerPlacement* reference = anchorID ? find(*anchorID) : nullptr;
  if (!reference) reference = find(referenceButtonID);
  if (!reference) reference = &fallback;

  const double d = diameter ? *diameter : (anchorID ? reference->diameter : fallbackButtonDiameter);
  const auto frame = resolved(*reference, viewport, ControllerLayout::buttonDiameters);
  if (!anchorID)
    if (auto placement = freePlacement({frame.x, frame.y}, layout, viewport, d)) return placement;
  for (int ring = anchorID ? 2 : 1; ring <= maximumRings; ++ring)
    if (auto placement = ringPlacement({frame.x, frame.y}, (frame.diameter + placementGap) * ring, layout, viewport, d))
      return placement;
  return std::nullopt;
}

std::optional<double> VirtualControllerSessionModel::newButtonDiameter() const {
  if (profileScope_ == ControllerProfileScope::browser) return std::nullopt;
  return emulatorButtonDiameter;
}

void VirtualControllerSessionModel::setAnchorShuffle(std::function<void(std::vector<std::string>&)> shuffle) {
  if (shuffle) shuffleAnchors = std::move(shuffle);
}

bool VirtualControllerSessionModel::canPlaceBeside(std::string_view anchorID) const {
  const auto diameter = newButtonDiameter();
  return placementBeside(anchorID, profile_.portrait, layoutViewport(ControllerOrientation::portrait), diameter) &&
         placementBeside(anchorID, profile_.landscape, layoutViewport(ControllerOrientation::landscape), diameter);
}

std::optional<VirtualControllerSessionModel::NewButtonPlacements>
VirtualControllerSessionModel::newButtonPlacements() const {
  std::vector<std::string> ids;
  for (const auto& button : profile_.buttons) ids.push_back(button.id);
  shuffleAnchors(ids);
  std::optional<std::string> anchor;
  const auto roomy = std::find_if(ids.begin(), ids.end(), [&](const std::string& id) { return canPlaceBeside(id); });
  if (roomy != ids.end())
    anchor = *roomy;
  else if (!ids.empty())
    anchor = ids.front();

  const auto diameter = newButtonDiameter();
  auto portrait = newButtonPlacement(profile_.portrait, ControllerOrientation::portrait, anchor,
                                     layoutViewport(ControllerOrientation::portrait), diameter);
  auto landscape = newButtonPlacement(profile_.landscape, ControllerOrientation::landscape, anchor,
                                      layoutViewport(ControllerOrientation::landscape), diameter);
  if (!portrait || !landscape) return std::nullopt;
  return NewButtonPlacements{*portrait, *landscape};
}
