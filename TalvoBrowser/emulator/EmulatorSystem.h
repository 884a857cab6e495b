#pragma once
// The four consoles the player runs, their short names (also the ROM file
// extensions and the save-folder names) and the console key mask.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace emulator {

enum class EmulatorSystem : int { nes = 0, gb = 1, gbc = 2, gba = 3 };

inline constexpr std::array<EmulatorSystem, 4> allEmulatorSystems{EmulatorSystem::nes, EmulatorSystem::gb,
                                                                  EmulatorSystem::gbc, EmulatorSystem::gba};

constexpr int toRaw(EmulatorSystem system) { return static_cast<int>(system); }
std::optional<EmulatorSystem> emulatorSystemFromRaw(std::int64_t raw);
std::string_view shortName(EmulatorSystem system);
// The console whose short name is the file name's lower-cased extension.
std::optional<EmulatorSystem> emulatorSystemForFileName(std::string_view fileName);

// Encoded as the bare raw value; decoding anything but an integer 0...3 throws.
void to_json(nlohmann::json& json, EmulatorSystem system);
void from_json(const nlohmann::json& json, EmulatorSystem& system);

// Console key mask, in the Game Boy Advance key-register order.
namespace EmulatorKeyMask {
inline constexpr std::uint32_t a = 0x001;
inline constexpr std::uint32_t b = 0x002;
inline constexpr std::uint32_t select = 0x004;
inline constexpr std::uint32_t start = 0x008;
inline constexpr std::uint32_t right = 0x010;
inline constexpr std::uint32_t left = 0x020;
inline constexpr std::uint32_t up = 0x040;
inline constexpr std::uint32_t down = 0x080;
inline constexpr std::uint32_t r = 0x100;
inline constexpr std::uint32_t l = 0x200;

// Keeps the ten buttons and drops a direction pair only when both of its keys are held.
constexpr std::uint32_t sanitized(std::uint32_t mask) {
  mask &= 0x3FF;
  if ((mask & right) && (mask & left)) mask &= ~(right | left);
  if ((mask & up) && (mask & down)) mask &= ~(up | down);
  return mask;
}
} // namespace EmulatorKeyMask

} // namespace emulator
