/*
 * Checks a control's stored placement and turns it into a position in points for a given viewport.
 * isValid() refuses bad values, whereas clamped() repairs them, so it gives a usable frame even
 * for a placement that fails isValid().
 */
#include "controller/ControllerPlacement.h"

#include <algorithm>
#include <cmath>

namespace {

bool within(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

// A fraction that is not finite falls back to the middle.
double clampedFraction(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.5; }

} // namespace

bool ControllerPlacement::isValid(ControllerDiameterRange diameters) const {
  return within(centerX, 0, 1) && within(centerY, 0, 1) && within(diameter, diameters.minimum, diameters.maximum);
}

ControllerPlacementFrame ControllerPlacement::clamped(double width, double height,
                                                      ControllerDiameterRange diameters) const {
  // A viewport without a usable area gives an all-zero frame.
  if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0)) return {};
  double d = std::isfinite(diameter) ? std::clamp(diameter, diameters.minimum, diameters.maximum) : diameters.minimum;
  // Done after the range clamp, so a small viewport can push the diameter below the minimum. It
  // also keeps r <= width - r below. With width 320, centerX 0.95 and diameter 56, x is 304,
  // pulled back to 292.
  d = std::min(d, std::min(width, height));
  const double r = d / 2;
  const double x = std::min(std::max(width * clampedFraction(centerX), r), width - r);
  const double y = std::min(std::max(height * clampedFraction(centerY), r), height - r);
  return {x, y, d};
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ControllerPlacement& placement) {
  auto object = encoder.object();
  object.encode("centerX", placement.centerX);
  object.encode("centerY", placement.centerY);
  object.encode("diameter", placement.diameter);
  return object.take();
}

ControllerPlacement jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ControllerPlacement>) {
  return {decoder.decode<double>("centerX"), decoder.decode<double>("centerY"), decoder.decode<double>("diameter")};
}
