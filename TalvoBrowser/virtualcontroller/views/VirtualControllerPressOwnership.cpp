/*
 * Decides which pointer sequence holds a button or the stick, and turns its life into reports that
 * the caller passes on. A button gives each finger a source ID of its own, so several can hold it
 * at once; the stick has one source at a time, from a pointer or from accessibility. A sequence
 * must begin before its moves and end count, and unknown ones yield nothing. The ID that opens a
 * press or a push is repeated in the report that closes it.
 */
#include "virtualcontroller/views/VirtualControllerPressOwnership.h"

#include <algorithm>
#include <cmath>

#include "foundation/UUID.h"

namespace {

constexpr std::string_view buttonSourcePrefix = "button/";
constexpr std::string_view accessibilitySourcePrefix = "accessibility/";
constexpr std::string_view stickSourcePrefix = "joystick/";
constexpr std::string_view stickAccessibilityPrefix = "accessibility/joystick/";
// Full deflection at this share of the shorter side; the knob's travel.
constexpr double stickTravel = 0.27;
// Half the shorter side, so on a square pad the offset handed to snap reaches 1 at the middle of
// an edge.
constexpr double padRadius = 0.5;
constexpr double padDeadzone = 0.25;

// An empty maker is replaced here, so newID can be called unchecked. A supplied maker has to
// return distinct values, or two fingers on one button would share a source ID.
VirtualControllerIDMaker orRandom(VirtualControllerIDMaker maker) {
  if (maker) return maker;
  return [] { return foundation::UUID::random().uuidString(); };
}

} // namespace

VirtualControllerButtonPresses::VirtualControllerButtonPresses(std::string controlID, VirtualControllerIDMaker maker)
    : controlID_(std::move(controlID)), newID(orRandom(std::move(maker))) {}

bool VirtualControllerButtonPresses::owns(VirtualControllerSequence sequence) const {
  return std::ranges::any_of(owned, [&](const OwnedPress& press) { return press.sequence == sequence; });
}

std::vector<VirtualControllerPressReport> VirtualControllerButtonPresses::begin(VirtualControllerSequence sequence) {
  // An 11th finger, or one already owned, is ignored for its whole life.
  if (owned.size() >= maximumPresses || owns(sequence)) return {};
  OwnedPress press{sequence, std::string(buttonSourcePrefix) + controlID_ + "/" + newID()};
  owned.push_back(press);
  return {{press.sourceID, true}};
}

// Leaving the control releases the press for good: sliding back in does not press again. The entry
// stays owned until end, so it still counts towards maximumPresses.
std::vector<VirtualControllerPressReport> VirtualControllerButtonPresses::move(VirtualControllerSequence sequence,
                                                                               bool inside) {
  for (auto& press : owned) {
    if (press.sequence != sequence || press.hasExited || inside) continue;
    press.isPressed = false;
    press.hasExited = true;
    return {{press.sourceID, false}};
  }
  return {};
}

std::vector<VirtualControllerPressReport> VirtualControllerButtonPresses::end(VirtualControllerSequence sequence) {
  auto found = std::ranges::find_if(owned, [&](const OwnedPress& press) { return press.sequence == sequence; });
  if (found == owned.end()) return {};
  // Copied because erase invalidates the iterator. A finger that slid out has already reported its
  // release, so its end reports nothing.
  const OwnedPress press = *found;
  owned.erase(found);
  if (!press.isPressed) return {};
  return {{press.sourceID, false}};
}

// Forgets every sequence, so a later move or end of a finger still down yields nothing. Fingers
// that slid out are skipped, having been reported already.
std::vector<VirtualControllerPressReport> VirtualControllerButtonPresses::releaseAll() {
  std::vector<VirtualControllerPressReport> reports;
  for (const auto& press : owned) {
    if (press.isPressed) reports.push_back({press.sourceID, false});
  }
  owned.clear();
  if (accessibilitySourceID) reports.push_back({*accessibilitySourceID, false});
  accessibilitySourceID.reset();
  return reports;
}

// Refused while any finger is owned, even one that has slid out, or while an accessibility press
// is running. The source stays open until releaseAll closes it.
std::optional<VirtualControllerPressReport> VirtualControllerButtonPresses::beginAccessibilityPress() {
  if (!owned.empty() || accessibilitySourceID) return std::nullopt;
  accessibilitySourceID = std::string(accessibilitySourcePrefix) + controlID_ + "/" + newID();
  return VirtualControllerPressReport{*accessibilitySourceID, true};
}

bool VirtualControllerButtonPresses::hasActivePress() const {
  return accessibilitySourceID || std::ranges::any_of(owned, [](const OwnedPress& press) { return press.isPressed; });
}

// Maps a point in the control to axes, with right and down positive. On a 100 by 100 stick the
// travel is about 27, so the point (77, 77) gives about (1, 1), which is then scaled to about
// (0.71, 0.71). The lower limit of 1 on the divisors prevents a division by zero on an unsized
// control.
ControllerAxes virtualControllerStickAxes(const VirtualControllerStickShape& shape, double px, double py) {
  const double m = std::min(shape.width, shape.height);
  const double cx = shape.width / 2;
  const double cy = shape.height / 2;
  const double travel = std::max(stickTravel * m, 1.0);
  double x = shape.verticalOnly ? 0 : (px - cx) / travel;
  double y = 0;
  if (shape.mode == ControllerDirectionMode::dpad) {
    // A pad centres once the pointer leaves its bounds, whereas a joystick keeps its deflection
    // outside them.
    const bool inBounds = px >= 0 && py >= 0 && px <= shape.width && py <= shape.height;
    if (inBounds) {
      const double r = std::max(padRadius * m, 1.0);
      const ControllerAxes snapped = ControllerDirectionPad::snap((px - cx) / r, (py - cy) / r, padDeadzone);
      x = snapped.x;
      y = snapped.y;
    } else {
      x = 0;
      y = 0;
    }
  } else {
    y = (py - cy) / travel;
  }
  // The pad branch has overwritten x, so it is cleared again here. Up is negative, so min keeps
  // upward values and turns downward ones into 0.
  if (shape.verticalOnly) {
    x = 0;
    y = std::min(y, 0.0);
  }
  // Limits the length to 1 while keeping the direction. Pad values stay as snap returned them.
  if (shape.mode == ControllerDirectionMode::joystick) {
    const double length = std::hypot(x, y);
    if (length > 1) {
      x /= length;
      y /= length;
    }
  }
  return {x, y};
}

VirtualControllerStickDrive::VirtualControllerStickDrive(VirtualControllerIDMaker maker)
    : newID(orRandom(std::move(maker))) {}

// A nullopt does not always mean refusal: a touch at the exact centre takes the stick but changes
// no axes, so there is nothing to report. The source ID has to be set before update, which reports
// nothing without one.
std::optional<VirtualControllerAxesReport> VirtualControllerStickDrive::begin(VirtualControllerSequence sequence,
                                                                              const VirtualControllerStickShape& shape,
                                                                              double x, double y) {
  if (owned || sourceID) return std::nullopt;
  owned = sequence;
  sourceID = std::string(stickSourcePrefix) + newID();
  return update(shape, x, y);
}

std::optional<VirtualControllerAxesReport> VirtualControllerStickDrive::move(VirtualControllerSequence sequence,
                                                                             const VirtualControllerStickShape& shape,
                                                                             double x, double y) {
  // An empty optional equals no value, so the mouse's sequence 0 does not match a free stick.
  if (owned != sequence) return std::nullopt;
  return update(shape, x, y);
}

std::optional<VirtualControllerAxesReport> VirtualControllerStickDrive::end(VirtualControllerSequence sequence) {
  if (owned != sequence) return std::nullopt;
  return resetToCenter();
}

// Also ends an accessibility push, which has no sequence for end to match. The zero report is sent
// even if the axes are already centred, and is built before the source ID is cleared.
std::optional<VirtualControllerAxesReport> VirtualControllerStickDrive::resetToCenter() {
  std::optional<VirtualControllerAxesReport> report;
  if (sourceID) report = VirtualControllerAxesReport{*sourceID, 0, 0};
  owned.reset();
  sourceID.reset();
  axes_ = {};
  return report;
}

// Pushes fully one way, so up gives (0, -1), and holds it until resetToCenter; begin is refused
// meanwhile.
std::optional<VirtualControllerAxesReport> VirtualControllerStickDrive::accessibilityPush(ControllerDirection direction,
                                                                                         bool verticalOnly) {
  if (owned || sourceID) return std::nullopt;
  if (verticalOnly && direction != ControllerDirection::up) return std::nullopt;
  sourceID = std::string(stickAccessibilityPrefix) + newID();
  axes_ = {direction == ControllerDirection::left ? -1.0 : direction == ControllerDirection::right ? 1.0 : 0.0,
           direction == ControllerDirection::up ? -1.0 : direction == ControllerDirection::down ? 1.0 : 0.0};
  return VirtualControllerAxesReport{*sourceID, axes_.x, axes_.y};
}

std::optional<VirtualControllerAxesReport> VirtualControllerStickDrive::update(const VirtualControllerStickShape& shape,
                                                                               double x, double y) {
  const ControllerAxes next = virtualControllerStickAxes(shape, x, y);
  // Unchanged axes are not reported again, as when a finger on the pad moves within one snapped
  // direction.
  if (next == axes_ || !sourceID) return std::nullopt;
  axes_ = next;
  return VirtualControllerAxesReport{*sourceID, next.x, next.y};
}
