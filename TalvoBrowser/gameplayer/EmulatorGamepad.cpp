/*
 * Turns a gamepad snapshot into a console button mask. The d-pad and the left stick pass through
 * the same threshold test, and their bits are joined with those of the buttons.
 */
#include "gameplayer/EmulatorGamepad.h"

#include "emulator/EmulatorSystem.h"

namespace gameplayer {

namespace Mask = emulator::EmulatorKeyMask;

std::uint32_t gamepadDirectionMask(float x, float yUp) {
  std::uint32_t mask = 0;
  if (x < -gamepadDirectionThreshold) mask |= Mask::left;
  if (x > gamepadDirectionThreshold) mask |= Mask::right;
  if (yUp > gamepadDirectionThreshold) mask |= Mask::up;
  if (yUp < -gamepadDirectionThreshold) mask |= Mask::down;
  return mask;
}

std::uint32_t gamepadMask(const GamepadSnapshot& pad) {
  using B = GamepadButton;
  // Opposite d-pad buttons held together cancel to 0; one alone gives 1 or -1, beyond the 0.35
  // threshold.
  const float dpadX = float(pad.holds(B::dpadRight)) - float(pad.holds(B::dpadLeft));
  const float dpadY = float(pad.holds(B::dpadUp)) - float(pad.holds(B::dpadDown));
  // The stick's y is negated because it grows downwards: leftY -0.8 becomes yUp 0.8 and sets up.
  std::uint32_t mask = gamepadDirectionMask(dpadX, dpadY) | gamepadDirectionMask(pad.leftX, -pad.leftY);
  if (pad.holds(B::south) || pad.holds(B::north)) mask |= Mask::a;
  if (pad.holds(B::east) || pad.holds(B::west)) mask |= Mask::b;
  if (pad.holds(B::leftShoulder)) mask |= Mask::l;
  if (pad.holds(B::rightShoulder)) mask |= Mask::r;
  if (pad.holds(B::start) || pad.holds(B::rightTrigger)) mask |= Mask::start;
  if (pad.holds(B::select) || pad.holds(B::leftTrigger)) mask |= Mask::select;
  return mask;
}

} // namespace gameplayer
