#pragma once
// Stick and direction-pad input: axes (y grows downward), the four direction
// bindings, the joystick tuning, eight-way pad snapping and the joystick's
// sector choice with radial and angular hysteresis.
#include <optional>
#include <vector>

#include "controller/ControllerBinding.h"

struct ControllerAxes {
  double x = 0;
  double y = 0;
  bool operator==(const ControllerAxes&) const = default;
};

enum class ControllerDirection { up, down, left, right };

struct ControllerJoystickBindings {
  ControllerBinding up;
  ControllerBinding down;
  ControllerBinding left;
  ControllerBinding right;

  bool operator==(const ControllerJoystickBindings&) const = default;

  static const ControllerJoystickBindings& wasd();
  static const ControllerJoystickBindings& arrows();
  static const ControllerJoystickBindings& console();

  const ControllerBinding& binding(ControllerDirection direction) const;
  bool isValid() const;
};

struct ControllerJoystickParameters {
  double deadzone = 0.18;
  double radialHysteresis = 0.03;
  double angularHysteresisDegrees = 6;

  static constexpr double minimumDeadzone = 0.05;
  static constexpr double maximumDeadzone = 0.5;
  static constexpr double maximumRadialHysteresis = 0.1;
  static constexpr double maximumAngularHysteresisDegrees = 15;

  bool operator==(const ControllerJoystickParameters&) const = default;
  bool isValid() const;
};

// Up to two directions, vertical first.
using ControllerDirections = std::vector<ControllerDirection>;

struct ControllerDirectionPad {
  // The pad mode's own fixed deadzone, independent of the joystick tuning.
  static constexpr double deadzone = 0.18;

  // Each component of the result is -1, 0 or 1; (0, 0) inside the deadzone
  // (measured on the larger component) and for any non-finite input.
  static ControllerAxes snap(double x, double y, double deadzone);
  // up/down from the snapped y, then left/right from the snapped x.
  static ControllerDirections directions(ControllerAxes snapped);
};

struct ControllerJoystickChoice {
  std::optional<int> sector; // 0 = right, counting clockwise on screen (y down)
  ControllerAxes clampedAxes;
  bool operator==(const ControllerJoystickChoice&) const = default;
};

struct ControllerJoystick {
  // Expects finite axes and valid parameters (the engine checks both first).
  static ControllerJoystickChoice choose(double x, double y, std::optional<int> heldSector,
                                        const ControllerJoystickParameters& parameters);
  static ControllerDirections directions(int sector);
};

// The keys of the chosen directions: each binding's ordered keys in turn, the
// first key of each code winning.
std::vector<ControllerKey> controllerDirectionKeys(const ControllerJoystickBindings& bindings,
                                                   const ControllerDirections& directions);

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ControllerJoystickBindings& bindings);
ControllerJoystickBindings jsonDecode(const foundation::JsonDecoder& decoder,
                                      std::type_identity<ControllerJoystickBindings>);
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ControllerJoystickParameters& parameters);
ControllerJoystickParameters jsonDecode(const foundation::JsonDecoder& decoder,
                                        std::type_identity<ControllerJoystickParameters>);
