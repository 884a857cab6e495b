#pragma once
// Where a new action button goes: beside an existing button when both
// orientations leave room there, otherwise on rings around the place the WASD
// built-in gives its J button, always inside the area and clear of every
// other control by the gap. Plain computations on one layout and its area.
#include <optional>
#include <string>
#include <string_view>

#include "controller/ControllerProfile.h"

struct VirtualControllerButtonPlacement {
  // A control area's size in points.
  struct Viewport {
    double width = 0;
    double height = 0;
    bool operator==(const Viewport&) const = default;
  };

  // A point in the control area, in points from its top left corner.
  struct Point {
    double x = 0;
    double y = 0;
  };

  // The search for a free place: gap to every other control, the squared-point
  // tolerance of the gap test, candidates per ring and rings tried.
  static constexpr double gap = 6;
  static constexpr double tolerance = 0.000001;
  static constexpr int ringDirections = 64;
  static constexpr int maximumRings = 8;
  static constexpr double fallbackButtonDiameter = 56;
  static constexpr std::string_view referenceButtonID = "key-j";

  static std::optional<ControllerPlacement> beside(std::string_view anchorID, const ControllerLayout& layout,
                                                   Viewport viewport, std::optional<double> diameter);
  static std::optional<ControllerPlacement> forNewButton(const ControllerLayout& layout,
                                                         ControllerOrientation orientation,
                                                         const std::optional<std::string>& anchorID, Viewport viewport,
                                                         std::optional<double> diameter);
  static std::optional<ControllerPlacement> onRing(Point center, double distance, const ControllerLayout& layout,
                                                   Viewport viewport, double diameter);
  static std::optional<ControllerPlacement> freeAt(Point point, const ControllerLayout& layout, Viewport viewport,
                                                   double diameter);
};
