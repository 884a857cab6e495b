#pragma once
// The keyboard keys that play the game, by the key's place on the keyboard
// (the hardware keycode of X and Wayland: the evdev code + 8), so W is "up"
// on every layout. Space pauses; Control, Alt and Super block game input.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace gameplayer {

struct DesktopEmulatorKey {
  std::string_view name;
  unsigned keycode;
  std::uint32_t bit; // EmulatorKeyMask
};

// The 15 rows, in the order the hint lists them.
std::span<const DesktopEmulatorKey> desktopEmulatorKeys();

// The console button bit of a table key.
std::optional<std::uint32_t> desktopEmulatorKeyBit(unsigned keycode);

inline constexpr unsigned pauseKeycode = 65; // the space bar

// Left and right Control, Alt and Super.
bool isBlockingModifierKeycode(unsigned keycode);

} // namespace gameplayer
