/*
 * Turns a session snapshot into a JSON object and writes it to one file per console in the caches
 * folder. write() ties the rest together: it makes the folder, takes the path from fileURL() and
 * the content from json(). Sessions of the same console share a file, so the latest write replaces
 * the one before.
 */
#include "emulator/EmulatorValidationReport.h"

#include "emulator/EmulatorSaveStore.h"
#include "runtime/AppFolders.h"
#include "runtime/FileStorage.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <system_error>

namespace emulator {

std::filesystem::path EmulatorValidationReport::folder() { return runtime::AppFolders::caches() / folderName; }

std::filesystem::path EmulatorValidationReport::fileURL(EmulatorSystem system) {
  return folder() / (std::string(shortName(system)) + std::string(fileSuffix));
}

nlohmann::json EmulatorValidationReport::json(const EmulatorValidationSnapshot& snapshot) {
  // Made as an array from the start, so a snapshot without samples gives [] and not null; the two
  // lists below do the same.
  nlohmann::json sampled = nlohmann::json::array();
  // A list of objects, because JSON object keys can't be numbers; the map yields the masks in
  // ascending order.
  for (const auto& [mask, frames] : snapshot.sampledMasks) sampled.push_back({{"mask", mask}, {"frames", frames}});
  nlohmann::json recent = nlohmann::json::array();
  for (const auto& sample : snapshot.recentInputSamples)
    recent.push_back({{"frame", sample.frame}, {"mask", sample.mask}, {"systemUptime", sample.systemUptime}});
  nlohmann::json slots = nlohmann::json::array();
  for (const auto slot : snapshot.availableSlots) slots.push_back(slot);

  // nlohmann::json keeps object keys sorted at every level.
  nlohmann::json report;
  report["system"] = std::string(shortName(snapshot.system));
  report["romSHA256"] = snapshot.romSHA256;
  report["core"] = snapshot.core;
  report["event"] = snapshot.event;
  report["frames"] = snapshot.frames;
  // JSON has no NaN or infinity, so a missing or non-finite rate becomes 0 and the field stays a
  // number.
  if (snapshot.nominalFPS && std::isfinite(*snapshot.nominalFPS))
    report["nominalFPS"] = *snapshot.nominalFPS;
  else
    report["nominalFPS"] = 0;
  report["nonzeroAudioSamples"] = snapshot.nonzeroAudioSamples;
  report["keyDowns"] = snapshot.keyDowns;
  report["keyUps"] = snapshot.keyUps;
  report["heldMask"] = snapshot.heldMask;
  report["sampledMasks"] = std::move(sampled);
  report["recentInputSamples"] = std::move(recent);
  report[std::string(availableSlotsKey)] = std::move(slots);
  report["ready"] = snapshot.ready;
  report["paused"] = snapshot.paused;
  report["audioMuted"] = snapshot.audioMuted;
  report["audioScheduledFrames"] = snapshot.audioScheduledFrames;
  report["audioPlayedBuffers"] = snapshot.audioPlayedBuffers;
  return report;
}

void EmulatorValidationReport::write(const EmulatorValidationSnapshot& snapshot) {
  // An error here is dropped: a folder that already exists is fine, and without a folder the write
  // below fails, which is ignored too.
  std::error_code ignored;
  std::filesystem::create_directories(folder(), ignored);
  (void)runtime::writeFileAtomically(fileURL(snapshot.system), EmulatorSaveStore::jsonText(json(snapshot)));
}

} // namespace emulator
