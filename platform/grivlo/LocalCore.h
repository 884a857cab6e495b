#pragma once
// The emulator machine itself, in the calling process: what the helper
// program runs behind tq_emu_*, with the same meaning per function. Nothing
// in the browser calls it directly; the benchmark compares against it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "grivlo/PictureFormat.h"

namespace grivlo::local {

struct Emu;

struct CreateOptions {
  // The core's system, save and asset folder, which the caller owns and
  // empties; with none, a temporary folder removed by destroy.
  std::filesystem::path privateDir;
  // Runs once the core is loaded, before any of its entry points.
  std::function<void()> beforeCoreStarts;
  // Where each picture is written as the core draws it (pixels() points
  // there), room for 512 × 512 × 4 bytes; with none, memory of the handle's own.
  std::uint8_t* pictureTarget = nullptr;
};
inline constexpr std::size_t largestPictureBytes = std::size_t(512) * 512 * 4;
Emu* create(std::int32_t system, const CreateOptions& options = {});
void destroy(Emu* emu);
std::int32_t loadROM(Emu* emu, const std::uint8_t* rom, std::size_t length, char* error, std::size_t errorCapacity);
double fps(Emu* emu);
std::int32_t sampleRate(Emu* emu);
const char* coreVersion(Emu* emu);
double displayAspect(Emu* emu);
std::int32_t setKeys(Emu* emu, std::uint32_t mask);
std::int32_t runFrame(Emu* emu);
// Where the next pictures are written, from now on (room as above). A frame
// the core repeats draws nothing: pixels() stays where it was drawn.
void setPictureTarget(Emu* emu, std::uint8_t* target);
// Packed rows in pictureFormat(), as the core drew them.
const std::uint8_t* pixels(Emu* emu);
PictureFormat pictureFormat(Emu* emu);
std::int32_t width(Emu* emu);
std::int32_t height(Emu* emu);
std::int64_t readAudio(Emu* emu, std::int16_t* buffer, std::int64_t maxFrames);
std::uint64_t stateSize(Emu* emu);
std::int32_t saveState(Emu* emu, std::uint8_t* buffer, std::uint64_t size);
std::int32_t loadState(Emu* emu, const std::uint8_t* state, std::uint64_t length);
std::int64_t batterySize(Emu* emu);
std::int32_t saveBattery(Emu* emu, std::uint8_t* buffer, std::int64_t size);
std::int32_t loadBattery(Emu* emu, const std::uint8_t* battery, std::uint64_t length);

} // namespace grivlo::local
