// libFuzzer harness for a game's save files (three save-state slots and the
// battery memory, each a JSON envelope bound to the console, the ROM and the
// core version, with a checksum of its Base64 payload), as a damaged or
// crafted file in the data folder holds them. Input: the first byte picks the
// file (slot 1 to 3 or the battery) and whether the harness puts the right
// checksum, ROM and core into a JSON object before it is stored, so the rest
// of the envelope is reached; the rest is the file's text. Aborts on a broken
// promise:
// - a payload handed back is the one the envelope's checksum names;
// - what was handed back is written again and reads back the same;
// - a battery file that cannot be used is set aside by the next write, never
//   written over.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "emulator/EmulatorSaveStore.h"
#include "foundation/Base64.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFolder.h"
#include "runtime/FileStorage.h"

namespace fs = std::filesystem;

namespace {

const fs::path& savesFolder() {
  static const FuzzFolder folder("talvo-fuzz-saves");
  return folder.path();
}

constexpr const char* romHash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
constexpr const char* coreVersion = "1.0 fuzz";

// The input made an envelope of this store's game, with the checksum of its own payload.
std::string sealed(std::string_view text) {
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains("payload") || !json["payload"].is_string()) return std::string(text);
  const auto payload = foundation::strictBase64Decode(json["payload"].get<std::string>());
  if (!payload) return std::string(text);
  const emulator::EmulatorBytes bytes(payload->begin(), payload->end());
  json["checksum"] = emulator::EmulatorSaveStore::hexString(emulator::EmulatorSaveStore::sha256(bytes));
  json["romHash"] = romHash;
  json["coreVersion"] = coreVersion;
  return emulator::EmulatorSaveStore::jsonText(json);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  emulator::EmulatorSaveStore store{emulator::EmulatorSystem::gba, romHash, coreVersion, savesFolder()};
  const auto slotChoice = data[0] % 4;
  const std::optional<emulator::EmulatorSaveStore::Slot> slot =
      slotChoice == 0 ? std::nullopt : std::optional<emulator::EmulatorSaveStore::Slot>(slotChoice);
  const auto file = store.fileURL(slot);
  fuzzCheck(file.has_value(), "a slot of the game has no file");
  const std::string stored = (data[0] & 4) ? sealed(text) : std::string(text);
  fuzzCheck(static_cast<bool>(runtime::writeFileAtomically(*file, stored)), "the save file cannot be placed");

  const auto read = store.read(slot);
  if (read) {
    const auto json = nlohmann::json::parse(stored, nullptr, false);
    fuzzCheck(json.is_object() &&
                  json.value("checksum", std::string()) ==
                      emulator::EmulatorSaveStore::hexString(emulator::EmulatorSaveStore::sha256(*read)),
              "a payload handed back that its checksum does not name");
    fuzzCheck(static_cast<bool>(store.write(*read, slot)), "a payload that was read cannot be written");
    const auto again = store.read(slot);
    fuzzCheck(again && *again == *read, "a payload changes when written and read");
  } else if (!slot) {
    // The battery memory of another run may be all a person has of a game.
    const emulator::EmulatorBytes fresh = {1, 2, 3};
    if (store.write(fresh, slot)) {
      bool setAside = false;
      for (const auto& entry : fs::directory_iterator(file->parent_path()))
        setAside |= entry.path().filename().string().starts_with("battery.json.unreadable-");
      fuzzCheck(setAside, "an unusable battery file was written over");
    }
  }
  std::error_code ignored;
  fs::remove_all(file->parent_path(), ignored);
  return 0;
}
