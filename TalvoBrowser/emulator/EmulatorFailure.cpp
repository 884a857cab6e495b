/*
 * Maps each failure to its localisation key and back through one table, which both directions
 * search in order, so they cannot disagree.
 */
#include "emulator/EmulatorFailure.h"

#include "language/AppLanguage.h"

#include <array>

namespace emulator {
namespace {
// A new failure needs a row here and a larger array size.
constexpr std::array<std::pair<EmulatorFailure, std::string_view>, 6> kKeys{{
    {EmulatorFailure::invalidROM, l10nKey("emulator.invalidROM")},
    {EmulatorFailure::unsupportedROM, l10nKey("emulator.unsupportedROM")},
    {EmulatorFailure::coreFailed, l10nKey("emulator.coreFailed")},
    {EmulatorFailure::invalidState, l10nKey("emulator.invalidState")},
    {EmulatorFailure::noState, l10nKey("emulator.noState")},
    {EmulatorFailure::audioFailed, l10nKey("emulator.audioFailed")},
}};
} // namespace

std::string_view toRaw(EmulatorFailure failure) {
  for (const auto& [candidate, key] : kKeys)
    if (candidate == failure) return key;
  // Reached only for a value without a row, which then gets the invalidROM key.
  return kKeys[0].second;
}

std::optional<EmulatorFailure> emulatorFailureFromRaw(std::string_view raw) {
  for (const auto& [failure, key] : kKeys)
    if (key == raw) return failure;
  return std::nullopt;
}

std::string localizedDescription(EmulatorFailure failure) { return AppLanguage::localized(toRaw(failure)); }

} // namespace emulator
