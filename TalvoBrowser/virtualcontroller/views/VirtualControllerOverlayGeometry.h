#pragma once
// The overlay's arithmetic in points: the control area, the frames of the
// round controls and the chrome, the clamps of the layout editor and the
// resize handle's place. Plain values, no widgets, so tests call them directly.
#include <optional>
#include <vector>

#include "virtualcontroller/VirtualControllerOverlayTypes.h"

struct VirtualControllerPoint {
  double x = 0;
  double y = 0;
  bool operator==(const VirtualControllerPoint&) const = default;
};

struct VirtualControllerRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const VirtualControllerRect&) const = default;

  double minX() const { return x; }
  double minY() const { return y; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  double midX() const { return x + width / 2; }
  double midY() const { return y + height / 2; }
  VirtualControllerPoint center() const { return {midX(), midY()}; }
  bool isZero() const { return x == 0 && y == 0 && width == 0 && height == 0; }
  static VirtualControllerRect around(VirtualControllerPoint center, double width, double height) {
    return {center.x - width / 2, center.y - height / 2, width, height};
  }
  VirtualControllerRect united(const VirtualControllerRect& other) const;
};

struct VirtualControllerInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  bool operator==(const VirtualControllerInsets&) const = default;
};

// A control's diameter range and the diameter it has without a usable placement.
struct VirtualControllerDiameterLimits {
  double minimum = 0;
  double maximum = 0;
  double fallback = 0;
};

namespace overlaygeometry {

inline constexpr VirtualControllerDiameterLimits stickLimits{88, 220, 132};
inline constexpr VirtualControllerDiameterLimits buttonLimits{44, 100, 56};
inline constexpr double areaMargin = 8;
inline constexpr double minimumAreaSide = 44;
inline constexpr double minimumVisualOpacity = 0.2;
inline constexpr double maximumVisualOpacity = 1.0;
inline constexpr double fallbackVisualOpacity = 0.55;
inline constexpr double accessibilityMoveStep = 12;
inline constexpr double sizeStep = 4;
inline constexpr double handleSide = 44;

// The bounds less the insets and the margin, each side at least 44 points.
VirtualControllerRect controlArea(const VirtualControllerRect& bounds, const VirtualControllerInsets& insets);

// The square of a control from its placement: fractions sanitised into 0...1,
// the diameter into the range and the area's shorter side, the centre kept inside.
VirtualControllerRect controlFrame(const VirtualControllerOverlayPlacement& placement, const VirtualControllerRect& area,
                                   double minimumDiameter, double maximumDiameter);

// The configuration's opacity in 0.2...1, 0.55 when it is not a number.
double visualOpacity(double opacity);

// The working layout's diameter of a control within its range.
double currentDiameter(const std::optional<VirtualControllerOverlayPlacement>& placement,
                       const VirtualControllerDiameterLimits& limits);

// The placement that puts a control's centre at a point of the overlay, kept
// inside the area; the diameter is stored as given.
VirtualControllerOverlayPlacement placementAt(VirtualControllerPoint center, double diameter,
                                              const VirtualControllerRect& area);

// The diameter after a resize-handle drag: twice the movement along the up-right diagonal.
double resizedDiameter(double originDiameter, VirtualControllerPoint translation,
                       const VirtualControllerDiameterLimits& limits);

// A group move kept inside the area: the union of the group may not leave it.
VirtualControllerPoint clampedGroupTranslation(VirtualControllerPoint translation, const VirtualControllerRect& group,
                                               const VirtualControllerRect& area);

struct ResizeHandlePlacement {
  VirtualControllerRect frame;
  VirtualControllerPoint glyphCenter;   // in the handle's coordinates
  VirtualControllerPoint controlCenter; // in the handle's coordinates
  bool operator==(const ResizeHandlePlacement&) const = default;
};

// The handle on the control's upper-right point at 45 degrees, kept inside the overlay.
ResizeHandlePlacement resizeHandlePlacement(const VirtualControllerRect& controlFrame,
                                            const VirtualControllerRect& overlayBounds);

struct ChromeFrames {
  VirtualControllerRect tools;
  VirtualControllerRect editingTitle;
  VirtualControllerRect editingActions;
  std::optional<VirtualControllerRect> groupHandle; // none without buttons
  VirtualControllerRect status;
  bool operator==(const ChromeFrames&) const = default;
};

ChromeFrames chromeFrames(const VirtualControllerRect& area, bool editing,
                          const std::optional<VirtualControllerRect>& buttonUnion);

// Landscape controls on a portrait window turn by a quarter turn.
bool shouldRotateControls(const VirtualControllerOverlayConfiguration& configuration, double width, double height);

// The host's insets seen from the turned content.
VirtualControllerInsets turnedInsets(const VirtualControllerInsets& insets);

// True when the point lies in the circle inscribed in a width x height box.
bool insideCircle(double width, double height, double x, double y);

// The resize handle takes a point unless it is within 12 points of the
// selected control's centre, and only inside its own circle.
bool resizeHandleTakes(double width, double height, VirtualControllerPoint controlCenter, double x, double y);

} // namespace overlaygeometry
