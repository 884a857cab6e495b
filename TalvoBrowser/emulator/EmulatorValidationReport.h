#pragma once
// The validation report: a snapshot of one session's counters and state,
// rewritten as "<console>-latest.json" in the caches' "EmulatorValidation"
// folder at each recorded event. Nothing in the program reads it back.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "emulator/EmulatorSystem.h"

namespace emulator {

// What the engine ran one frame with, in validation mode.
struct EmulatorInputFrameSample {
  std::int64_t frame = 0; // the frame count after that frame; the first is 1
  std::uint32_t mask = 0;
  double systemUptime = 0; // monotonic seconds taken before the frame ran
  bool operator==(const EmulatorInputFrameSample&) const = default;
};

struct EmulatorValidationSnapshot {
  EmulatorSystem system = EmulatorSystem::nes;
  std::string romSHA256;
  std::string core;
  std::string event;
  std::int64_t frames = 0;
  std::optional<double> nominalFPS; // written as 0 when absent or not finite
  std::int64_t nonzeroAudioSamples = 0;
  std::int64_t keyDowns = 0;
  std::int64_t keyUps = 0;
  std::uint32_t heldMask = 0;
  std::map<std::uint32_t, std::int64_t> sampledMasks;
  std::vector<EmulatorInputFrameSample> recentInputSamples;
  std::set<std::int64_t> availableSlots;
  bool ready = false;
  bool paused = false;
  bool audioMuted = false;
  std::int64_t audioScheduledFrames = 0;
  std::int64_t audioPlayedBuffers = 0;
};

struct EmulatorValidationReport {
  static constexpr std::string_view folderName = "EmulatorValidation";
  static constexpr std::string_view fileSuffix = "-latest.json";
  static constexpr std::string_view availableSlotsKey = "availableSlots";
  // The most recent input samples a report keeps.
  static constexpr std::size_t recentSampleLimit = 128;

  // AppFolders::caches()/"EmulatorValidation".
  static std::filesystem::path folder();
  static std::filesystem::path fileURL(EmulatorSystem system);
  static nlohmann::json json(const EmulatorValidationSnapshot& snapshot);
  // Compact, keys sorted, slashes escaped. Failures are silent: the previous
  // report stays as it was.
  static void write(const EmulatorValidationSnapshot& snapshot);
};

} // namespace emulator
