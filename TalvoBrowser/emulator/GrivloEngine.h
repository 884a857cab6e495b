#pragma once
// The engine interface as a table of its functions. The runtime calls the
// engine only through one of these, so tests can hand it a fake engine and
// push every size and status past its bounds.
#include <cstddef>
#include <cstdint>

struct tq_emu;

namespace emulator {

struct GrivloEngine {
  tq_emu* (*create)(std::int32_t system);
  void (*destroy)(tq_emu* emu);
  std::int32_t (*loadROM)(tq_emu* emu, const std::uint8_t* rom, std::size_t length, char* error,
                          std::size_t errorCapacity);
  double (*fps)(tq_emu* emu);
  std::int32_t (*sampleRate)(tq_emu* emu);
  const char* (*coreVersion)(tq_emu* emu);
  double (*displayAspect)(tq_emu* emu);
  std::int32_t (*setKeys)(tq_emu* emu, std::uint32_t mask);
  std::int32_t (*runFrame)(tq_emu* emu);
  // With beginFrame: unchanged until the frame after the next one begins.
  const std::uint8_t* (*pixels)(tq_emu* emu);
  std::int32_t (*width)(tq_emu* emu);
  std::int32_t (*height)(tq_emu* emu);
  std::int64_t (*readAudio)(tq_emu* emu, std::int16_t* buffer, std::int64_t maxFrames);
  std::uint64_t (*stateSize)(tq_emu* emu);
  std::int32_t (*saveState)(tq_emu* emu, std::uint8_t* buffer, std::uint64_t size);
  std::int32_t (*loadState)(tq_emu* emu, const std::uint8_t* state, std::uint64_t length);
  std::int64_t (*batterySize)(tq_emu* emu);
  std::int32_t (*saveBattery)(tq_emu* emu, std::uint8_t* buffer, std::int64_t size);
  std::int32_t (*loadBattery)(tq_emu* emu, const std::uint8_t* battery, std::uint64_t length);
  // Frames awaited on the main loop instead of a thread; an engine without
  // them (null) runs every frame on the runtime's queue.
  std::int32_t (*beginFrame)(tq_emu* emu) = nullptr;
  int (*frameDescriptor)(tq_emu* emu) = nullptr;
  std::int64_t (*frameDeadline)(tq_emu* emu) = nullptr;
  std::int32_t (*endFrame)(tq_emu* emu) = nullptr;
  // The picture in the core's own format (TQ_EMU_PICTURE_*), as pixels is
  // held; an engine without them (null) gives RGBA through pixels.
  const std::uint8_t* (*picture)(tq_emu* emu) = nullptr;
  std::int32_t (*pictureFormat)(tq_emu* emu) = nullptr;

  // The real engine: Grivlo's tq_emu_* functions.
  static const GrivloEngine& grivlo();
};

} // namespace emulator
