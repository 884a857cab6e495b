#pragma once
// The emulator's failures; each raw value is the localisation key of its text.
#include <optional>
#include <string>
#include <string_view>

namespace emulator {

enum class EmulatorFailure {
  invalidROM,
  unsupportedROM,
  coreFailed,
  invalidState,
  noState,
  audioFailed,
};

std::string_view toRaw(EmulatorFailure failure);
std::optional<EmulatorFailure> emulatorFailureFromRaw(std::string_view raw);
// The failure's text in the app language; the key itself when untranslated.
std::string localizedDescription(EmulatorFailure failure);

} // namespace emulator
