/*
 * Turns stick and pad positions into one of eight 45-degree sectors, then into at most two
 * directions, then into the keys bound to them. The pad path judges each reading afresh, while the
 * joystick path also takes the sector held before, so its caller has to keep that sector and pass
 * it back. Both paths number sectors alike, from 0 at the right and rising clockwise with y down.
 * Ready-made bindings, range checks and JSON coding complete it; decoding does not run the range
 * checks.
 */
#include "controller/ControllerDirection.h"

#include <cmath>
#include <numbers>


namespace {

constexpr double pi = std::numbers::pi;

ControllerBinding one(const ControllerKey& key) { return ControllerBinding{{key}}; }

// atan2 angle in [0, 2pi) divided into eighths, rounded half away from zero.
int sectorOfAngle(double angle) {
  // Sectors are centred on their direction, so sector 0 lies on both sides of zero: 350 degrees
  // gives 7.78, rounds to 8 and wraps to 0.
  const long rounded = std::lround(angle / (pi / 4));
  return static_cast<int>(((rounded % 8) + 8) % 8);
}

double positiveAngle(double y, double x) {
  double a = std::atan2(y, x);
  // atan2 yields -pi to pi; a stick pushed straight up gives -pi/2, which becomes 3pi/2 and then
  // sector 6.
  if (a < 0) a += 2 * pi;
  return a;
}

bool within(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

} // namespace

const ControllerJoystickBindings& ControllerJoystickBindings::wasd() {
  static const ControllerJoystickBindings value{one(ControllerKey::letter('w')), one(ControllerKey::letter('s')),
                                                one(ControllerKey::letter('a')), one(ControllerKey::letter('d'))};
  return value;
}

const ControllerJoystickBindings& ControllerJoystickBindings::arrows() {
  static const ControllerJoystickBindings value{one(ControllerKey::arrowUp()), one(ControllerKey::arrowDown()),
                                                one(ControllerKey::arrowLeft()), one(ControllerKey::arrowRight())};
  return value;
}

const ControllerJoystickBindings& ControllerJoystickBindings::console() {
  static const ControllerJoystickBindings value{
      one(ControllerKey::console(ControllerConsoleButton::up)),
      one(ControllerKey::console(ControllerConsoleButton::down)),
      one(ControllerKey::console(ControllerConsoleButton::left)),
      one(ControllerKey::console(ControllerConsoleButton::right))};
  return value;
}

const ControllerBinding& ControllerJoystickBindings::binding(ControllerDirection direction) const {
  switch (direction) {
  case ControllerDirection::up: return up;
  case ControllerDirection::down: return down;
  case ControllerDirection::left: return left;
  case ControllerDirection::right: return right;
  }
  return up;
}

bool ControllerJoystickBindings::isValid() const {
  return up.isValid() && down.isValid() && left.isValid() && right.isValid();
}

bool ControllerJoystickParameters::isValid() const {
  if (!within(deadzone, minimumDeadzone, maximumDeadzone)) return false;
  // The strict comparison keeps the held threshold in choose above zero. A deadzone of 0.05 with a
  // hysteresis of 0.08 is rejected although both are in range, because at -0.03 a centred stick
  // would never let go.
  if (!within(radialHysteresis, 0, maximumRadialHysteresis) || !(radialHysteresis < deadzone)) return false;
  return within(angularHysteresisDegrees, 0, maximumAngularHysteresisDegrees);
}

ControllerAxes ControllerDirectionPad::snap(double x, double y, double deadzone) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(deadzone) || deadzone < 0) return {};
  // The larger component makes the deadzone a square, unlike the circle in choose: (0.15, 0.15) is
  // inside 0.18 here, though its length is 0.21.
  const double m = std::max(std::fabs(x), std::fabs(y));
  // The zero test matters when the deadzone is 0: atan2(0, 0) is 0, which would read as a push to
  // the right.
  if (m == 0 || m < deadzone) return {};
  // Indexed by sector, so the order must match sectorOfAngle. For (0.5, 0.3) the angle is 31
  // degrees, 0.69 sectors, which rounds to 1 and gives (1, 1).
  static constexpr ControllerAxes vectors[8] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                                {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  return vectors[sectorOfAngle(positiveAngle(y, x))];
}

ControllerDirections ControllerDirectionPad::directions(ControllerAxes snapped) {
  ControllerDirections result;
  if (snapped.y < 0) result.push_back(ControllerDirection::up);
  else if (snapped.y > 0) result.push_back(ControllerDirection::down);
  if (snapped.x < 0) result.push_back(ControllerDirection::left);
  else if (snapped.x > 0) result.push_back(ControllerDirection::right);
  return result;
}

ControllerJoystickChoice ControllerJoystick::choose(double x, double y, std::optional<int> heldSector,
                                                    const ControllerJoystickParameters& parameters) {
  const double r = std::hypot(x, y);
  ControllerAxes clamped{x, y};
  if (r > 1) {
    // Scale by the larger component first so huge values do not overflow.
    const double m = std::max(std::fabs(x), std::fabs(y));
    // With (3, 4), m is 4, the scaled pair is (0.75, 1) with length 1.25, and the result is (0.6,
    // 0.8) on the unit circle.
    const double sx = x / m;
    const double sy = y / m;
    const double length = std::hypot(sx, sy);
    clamped = {sx / length, sy / length};
  }
  // A held stick lets go later than a free one engages: with the defaults it engages at 0.18 and
  // lets go below 0.15, so jitter at the edge does not toggle keys.
  const double threshold = heldSector ? parameters.deadzone - parameters.radialHysteresis : parameters.deadzone;
  if (r < threshold) return {std::nullopt, clamped};

  const double angle = positiveAngle(clamped.y, clamped.x);
  const int candidate = sectorOfAngle(angle);
  if (heldSector) {
    // Signed distance to the held sector's centre, wrapped into [-pi, pi].
    const double difference = std::remainder(angle - *heldSector * (pi / 4), 2 * pi);
    // Half a sector plus the hysteresis, 28.5 degrees by default. With sector 0 held, an angle of
    // 25 degrees stays at 0 although the candidate is already 1.
    const double reach = parameters.angularHysteresisDegrees * pi / 180 + pi / 8;
    if (std::fabs(difference) <= reach) return {*heldSector, clamped};
  }
  return {candidate, clamped};
}

ControllerDirections ControllerJoystick::directions(int sector) {
  using D = ControllerDirection;
  // Vertical comes first, as in ControllerDirectionPad::directions, so both paths list keys in the
  // same order. A number outside 0 to 7 yields no direction.
  switch (sector) {
  case 0: return {D::right};
  case 1: return {D::down, D::right};
  case 2: return {D::down};
  case 3: return {D::down, D::left};
  case 4: return {D::left};
  case 5: return {D::up, D::left};
  case 6: return {D::up};
  case 7: return {D::up, D::right};
  default: return {};
  }
}

std::vector<ControllerKey> controllerDirectionKeys(const ControllerJoystickBindings& bindings,
                                                   const ControllerDirections& directions) {
  std::vector<ControllerKey> keys;
  for (const auto direction : directions) {
    for (auto& key : bindings.binding(direction).orderedKeys()) {
      bool seen = false;
      // Codes alone are compared, so a key shared by two directions, such as one modifier in both
      // up and right, is listed once on a diagonal.
      for (const auto& existing : keys) seen = seen || existing.code == key.code;
      if (!seen) keys.push_back(std::move(key));
    }
  }
  return keys;
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ControllerJoystickBindings& bindings) {
  auto object = encoder.object();
  object.encode("up", bindings.up);
  object.encode("down", bindings.down);
  object.encode("left", bindings.left);
  object.encode("right", bindings.right);
  return object.take();
}

ControllerJoystickBindings jsonDecode(const foundation::JsonDecoder& decoder,
                                      std::type_identity<ControllerJoystickBindings>) {
  return {decoder.decode<ControllerBinding>("up"), decoder.decode<ControllerBinding>("down"),
          decoder.decode<ControllerBinding>("left"), decoder.decode<ControllerBinding>("right")};
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ControllerJoystickParameters& parameters) {
  auto object = encoder.object();
  object.encode("deadzone", parameters.deadzone);
  object.encode("radialHysteresis", parameters.radialHysteresis);
  object.encode("angularHysteresisDegrees", parameters.angularHysteresisDegrees);
  return object.take();
}

ControllerJoystickParameters jsonDecode(const foundation::JsonDecoder& decoder,
                                        std::type_identity<ControllerJoystickParameters>) {
  // The values fill the struct by position, so this order must follow its field order. Ranges are
  // left to isValid, which setJoystick calls before use.
  return {decoder.decode<double>("deadzone"), decoder.decode<double>("radialHysteresis"),
          decoder.decode<double>("angularHysteresisDegrees")};
}
