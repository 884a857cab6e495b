#pragma once
// The save files of one game: three save-state slots and the battery memory,
// each a JSON envelope bound to the console, the ROM's SHA-256 and the core
// version, with a SHA-256 of the payload. A file is handed back only to the
// same game and core version, and only while its checksum holds.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "emulator/EmulatorFailure.h"
#include "emulator/EmulatorSystem.h"
#include "emulator/EmulatorTypes.h"
#include "runtime/FileStorage.h"

namespace emulator {

// A file whose JSON is not an envelope: malformed, a key missing, a value of
// the wrong type, a system out of range or a payload that is not Base64.
struct EmulatorEnvelopeDecodingError {
  std::string reason;
  bool operator==(const EmulatorEnvelopeDecodingError&) const = default;
};

using EmulatorSaveError = std::variant<EmulatorFailure, runtime::FileError, EmulatorEnvelopeDecodingError>;

struct EmulatorSaveStore {
  EmulatorSystem system;
  std::string romHash;     // SHA-256 of the ROM, 64 lower-case hex digits
  std::string coreVersion; // the core that wrote the files
  std::filesystem::path root;

  // Slot numbers are 64-bit all the way, so a large number is refused rather
  // than narrowed onto a real slot (2^32 + 1 must not become slot 1).
  using Slot = std::int64_t;
  static constexpr Slot slotCount = 3;
  // Files larger than this are refused from their size alone.
  static constexpr std::uintmax_t maxFileBytes = 25165824;

  // AppFolders::data()/"EmulatorSaves"; creates nothing.
  static std::filesystem::path defaultRoot();
  static std::string hexString(std::span<const std::uint8_t> digest);
  static std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes);
  // How the emulator writes its JSON files: compact, "\/" for every slash.
  static std::string jsonText(const nlohmann::json& json);
  static std::string jsonText(const nlohmann::ordered_json& json);

  // Slot 1...3, or none for the battery file.
  std::expected<std::filesystem::path, EmulatorFailure> fileURL(std::optional<Slot> slot) const;
  // Blocking file work: run off the main thread.
  std::expected<void, EmulatorSaveError> write(const EmulatorBytes& payload, std::optional<Slot> slot) const;
  std::expected<EmulatorBytes, EmulatorSaveError> read(std::optional<Slot> slot) const;

  bool operator==(const EmulatorSaveStore&) const = default;
};

// The user-facing text of a save error: a failure's own text, else the
// failure that stands for an unusable file.
std::string localizedDescription(const EmulatorSaveError& error);
// The user-facing text of a failed write: a failure's own text, else that the
// save could not be written.
std::string localizedWriteFailure(const EmulatorSaveError& error);

} // namespace emulator
