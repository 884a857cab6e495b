/*
 * Answers key questions from two small constant tables: which console button bit a hardware
 * keycode gives, and whether a keycode is a blocking modifier. Both lookups are plain linear scans
 * that keep no state.
 */
#include "gameplayer/DesktopEmulatorKeys.h"

#include <algorithm>
#include <array>

#include "emulator/EmulatorSystem.h"

namespace gameplayer {
namespace {

namespace Mask = emulator::EmulatorKeyMask;

// Two keys may share a bit, but each keycode stands once, so the first match is the only one: 25
// and 111 both give Mask::up, 65 gives nullopt.
constexpr std::array<DesktopEmulatorKey, 15> keys{{
    {"Up", 111, Mask::up},
    {"W", 25, Mask::up},
    {"Down", 116, Mask::down},
    {"S", 39, Mask::down},
    {"Left", 113, Mask::left},
    {"A", 38, Mask::left},
    {"Right", 114, Mask::right},
    {"D", 40, Mask::right},
    {"J", 44, Mask::a},
    {"K", 45, Mask::b},
    {"Q", 24, Mask::l},
    {"E", 26, Mask::r},
    {"1", 10, Mask::start},
    {"Return", 36, Mask::start},
    {"5", 14, Mask::select},
}};

// Control_L, Control_R, Alt_L, Alt_R, Super_L, Super_R.
constexpr std::array<unsigned, 6> blockingModifiers{37, 105, 64, 108, 133, 134};

} // namespace

std::span<const DesktopEmulatorKey> desktopEmulatorKeys() { return keys; }

std::optional<std::uint32_t> desktopEmulatorKeyBit(unsigned keycode) {
  for (const auto& key : keys)
    if (key.keycode == keycode) return key.bit;
  return std::nullopt;
}

bool isBlockingModifierKeycode(unsigned keycode) {
  return std::find(blockingModifiers.begin(), blockingModifiers.end(), keycode) != blockingModifiers.end();
}

} // namespace gameplayer
