#pragma once
// One ROM file to play, and the header rules a ROM must pass before the
// engine sees it.
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "emulator/EmulatorFailure.h"
#include "emulator/EmulatorSystem.h"
#include "emulator/EmulatorTypes.h"
#include "foundation/URL.h"
#include "foundation/UUID.h"
#include "runtime/FileStorage.h"

namespace emulator {

// ROM files larger than this are refused before they are read.
inline constexpr std::size_t kMaxROMBytes = 64u * 1024 * 1024;

// Reading a ROM fails with an emulator failure, or with the file system's own error.
using EmulatorROMError = std::variant<EmulatorFailure, runtime::FileError>;

struct EmulatorGame {
  foundation::UUID id; // fresh for every game made, even for the same file
  foundation::URL url;
  std::string fileName;
  EmulatorSystem system;

  // None when the file name's extension names no console.
  static std::optional<EmulatorGame> make(foundation::URL url, std::string fileName);

  // The file's bytes once they passed the console's header rules. Blocks on the file.
  std::expected<EmulatorBytes, EmulatorROMError> readROM() const;

  // The header rules alone, on bytes in memory.
  static std::expected<void, EmulatorFailure> validateROM(const EmulatorBytes& rom, EmulatorSystem system);

  bool operator==(const EmulatorGame&) const = default;
};

} // namespace emulator
