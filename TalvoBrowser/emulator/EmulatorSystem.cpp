/*
 * Converts a console to and from its raw number, its short name and JSON, and picks one from a ROM
 * file name. JSON decoding goes through the raw number's range check, and file names are matched
 * against the short names, so each rule is kept in one place.
 */
#include "emulator/EmulatorSystem.h"

#include <nlohmann/json.hpp>

#include "foundation/AsciiText.h"

namespace emulator {

std::optional<EmulatorSystem> emulatorSystemFromRaw(std::int64_t raw) {
  // Checked before the cast, so no value outside the four consoles becomes an enum value here.
  if (raw < 0 || raw > 3) return std::nullopt;
  return static_cast<EmulatorSystem>(raw);
}

std::string_view shortName(EmulatorSystem system) {
  switch (system) {
  case EmulatorSystem::nes: return "nes";
  case EmulatorSystem::gb: return "gb";
  case EmulatorSystem::gbc: return "gbc";
  case EmulatorSystem::gba: return "gba";
  }
  return "nes";
}

std::optional<EmulatorSystem> emulatorSystemForFileName(std::string_view fileName) {
  // The extension of the last path component; a leading dot alone is no extension.
  if (const auto slash = fileName.rfind('/'); slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  const auto dot = fileName.rfind('.');
  // "roms/Game.GBA" gives "gba"; ".gba" has its dot at 0 and gives none; "game." leaves an empty
  // extension that matches no console.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string extension = foundation::asciiLowercased(fileName.substr(dot + 1));
  for (EmulatorSystem system : allEmulatorSystems)
    if (shortName(system) == extension) return system;
  return std::nullopt;
}

void to_json(nlohmann::json& json, EmulatorSystem system) { json = toRaw(system); }

void from_json(const nlohmann::json& json, EmulatorSystem& system) {
  if (!json.is_number_integer()) throw nlohmann::json::type_error::create(302, "system must be an integer", &json);
  // Read as 64 bits, so 4294967296 is refused rather than cut down to 0.
  const auto decoded = emulatorSystemFromRaw(json.get<std::int64_t>());
  if (!decoded) throw nlohmann::json::out_of_range::create(401, "system out of range", &json);
  system = *decoded;
}

} // namespace emulator
