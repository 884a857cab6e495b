#pragma once
// Where one round control sits: its centre as fractions of the viewport and
// its diameter in points.
#include "foundation/JsonCoding.h"

struct ControllerDiameterRange {
  double minimum = 0;
  double maximum = 0;
};

// A control's centre and diameter in points.
struct ControllerPlacementFrame {
  double x = 0;
  double y = 0;
  double diameter = 0;
  bool operator==(const ControllerPlacementFrame&) const = default;
};

struct ControllerPlacement {
  double centerX = 0.5;
  double centerY = 0.5;
  double diameter = 56;

  bool operator==(const ControllerPlacement&) const = default;

  // Finite centre within 0...1 on both axes, finite diameter within the range.
  bool isValid(ControllerDiameterRange diameters) const;
  // The control kept wholly inside a width x height viewport.
  ControllerPlacementFrame clamped(double width, double height, ControllerDiameterRange diameters) const;
};

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ControllerPlacement& placement);
ControllerPlacement jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ControllerPlacement>);
