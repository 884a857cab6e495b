#pragma once
// Shuts the helper in once its core is loaded and before the core runs any of
// its code on the ROM: no new privileges or capabilities, Landlock rules for
// files and TCP, and a seccomp filter. Each layer the kernel refuses is left
// out; the result says which took hold (Confinement bits).
#include <cstdint>
#include <filesystem>

namespace grivlo::helper {

struct ConfinementPlaces {
  std::filesystem::path coreFolder;    // the game's own folder: read and write
  std::filesystem::path coreDirectory; // where the core was loaded from: read
};

std::uint32_t confineHelper(const ConfinementPlaces& places);

// The parts, each applied on its own; false when the kernel refused it.
bool dropPrivileges();
// Landlock: Confinement::fileRules and, where the kernel knows them, networkRules.
std::uint32_t applyLandlockRules(const ConfinementPlaces& places);
bool applySystemCallFilter();

} // namespace grivlo::helper
