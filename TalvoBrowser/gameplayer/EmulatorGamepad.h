#pragma once
// One connected gamepad as the player reads it, and how its buttons and
// directions become console buttons. Sources (libmanette, or a fake in tests)
// keep such snapshots up to date; the input state reads them on every tick.
#include <cstdint>
#include <string>
#include <vector>

namespace gameplayer {

enum class GamepadButton : std::uint32_t {
  south = 1u << 0,
  east = 1u << 1,
  west = 1u << 2,
  north = 1u << 3,
  leftShoulder = 1u << 4,
  rightShoulder = 1u << 5,
  leftTrigger = 1u << 6,
  rightTrigger = 1u << 7,
  start = 1u << 8,
  select = 1u << 9,
  dpadUp = 1u << 10,
  dpadDown = 1u << 11,
  dpadLeft = 1u << 12,
  dpadRight = 1u << 13,
};

struct GamepadSnapshot {
  std::string id = {};       // the same while the pad stays connected
  bool mapped = false;       // its buttons have gamepad meanings
  std::uint32_t buttons = 0; // GamepadButton bits held
  // The left stick, -1...1; y grows downwards, as the devices report it.
  float leftX = 0;
  float leftY = 0;

  bool holds(GamepadButton button) const { return (buttons & static_cast<std::uint32_t>(button)) != 0; }
  void set(GamepadButton button, bool held) {
    if (held)
      buttons |= static_cast<std::uint32_t>(button);
    else
      buttons &= ~static_cast<std::uint32_t>(button);
  }
};

// The pads connected now, in the order they connected.
using GamepadList = std::vector<GamepadSnapshot>;

// A stick or pad beyond 0.35 (strictly) on an axis; yUp grows upwards.
inline constexpr float gamepadDirectionThreshold = 0.35f;
std::uint32_t gamepadDirectionMask(float x, float yUp);

// The console buttons the pad holds (EmulatorKeyMask bits).
std::uint32_t gamepadMask(const GamepadSnapshot& pad);

} // namespace gameplayer
