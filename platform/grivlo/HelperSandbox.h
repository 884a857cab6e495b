#pragma once
// The sandbox the browser starts each game's helper in: bubblewrap, with
// mounts, network, processes and the rest of its own, showing the helper the
// system's libraries, its program, the core and the game's folder only. Inside
// it the helper adds its own layers (helper/HelperConfinement.h). Where
// bubblewrap is missing or cannot start here (no user namespaces, mounts
// refused in a container) helpers start directly and still add their layers;
// the log says so once.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace grivlo::helper {

// What the sandbox shows the helper.
struct SandboxPlaces {
  std::filesystem::path program;
  std::filesystem::path coreFolder;    // read and write
  std::filesystem::path coreDirectory; // read only
};

// The command that runs the helper in bubblewrap, which writes the helper's
// process id as JSON ("child-pid") on infoDescriptor.
std::vector<std::string> sandboxedCommand(const std::filesystem::path& bubblewrap, const SandboxPlaces& places,
                                          int infoDescriptor);

// The whole environment a helper starts with: where the cores live and the
// sanitizer runtimes' options of an instrumented build, nothing of the
// browser's own (no addresses, session sockets, tokens or folders).
std::vector<std::string> helperEnvironment();

// How long the one-time check that bubblewrap starts here may take before the
// sandbox counts as unusable.
inline constexpr std::chrono::milliseconds probeTimeLimit{5000};

// The bubblewrap to start the helper in ($TALVO_GRIVLO_BWRAP when set, else
// bwrap on the PATH) if it starts the helper here: tried once per process for
// each bubblewrap and helper program. None otherwise, logged once with the reason.
std::optional<std::filesystem::path> usableBubblewrap(const SandboxPlaces& places);

// Logs once per process each layer a started helper runs without.
void reportConfinement(std::uint32_t layers);

} // namespace grivlo::helper
