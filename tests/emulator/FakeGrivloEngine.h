/*
 * Fills a GrivloEngine function table with lambdas that answer from a FakeEngineState, so no
 * emulation runs. fakeGrivloEngine keeps the state's address in a static pointer, create hands
 * that address out as the handle, and the other entries cast it back. The caller owns the state
 * and must keep it alive for as long as a handle may be used.
 */
#pragma once
// An engine that does what the test tells it: every size, status and value
// of the engine table can be set past its bounds. One fake at a time; its
// handle is the state itself.
#include "emulator/GrivloEngine.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace emulator {

struct FakeEngineState {
  static constexpr int maximumSide = 1024;

  bool createFails = false;
  bool loadRefused = false;
  double fps = 60;
  std::int32_t sampleRate = 48000;
  std::string version = "fake 1";
  double aspect = 0;
  bool frameFails = false;
  bool nullPixels = false;
  std::int32_t pictureFormat = 0; // TQ_EMU_PICTURE_*
  std::int32_t width = 8;
  std::int32_t height = 8;
  std::int64_t audioFrames = 0;
  std::uint64_t stateSize = 16;
  bool saveStateFails = false;
  bool stateRefused = false;
  std::int64_t batterySize = 0;
  bool batteryRefused = false;

  // Atomic, so a test can read these while another thread is calling the engine.
  std::atomic<int> creates = 0;
  std::atomic<int> destroys = 0;
  std::atomic<int> frames = 0;
  std::atomic<std::uint32_t> keys = 0;
  // Fixed at 1024 x 1024 x 4 bytes and independent of width and height: changing those alters only
  // what the engine reports, not how much memory is behind the pointer.
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(std::size_t(maximumSide) * maximumSide * 4, 0x7F);
};

inline FakeEngineState*& fakeEngineState() {
  static FakeEngineState* state = nullptr;
  return state;
}

// Valid only for handles that came from create; a null handle must not get here.
inline FakeEngineState& fakeOf(tq_emu* emu) { return *reinterpret_cast<FakeEngineState*>(emu); }

inline GrivloEngine fakeGrivloEngine(FakeEngineState& state) {
  // The latest fake wins: create on a table built earlier would hand out this state too.
  fakeEngineState() = &state;
  GrivloEngine engine{};
  engine.create = [](std::int32_t) -> tq_emu* {
    FakeEngineState* state = fakeEngineState();
    // A refused create is not counted, so creates and destroys can be compared to find a leaked
    // handle.
    if (state->createFails) return nullptr;
    ++state->creates;
    return reinterpret_cast<tq_emu*>(state);
  };
  engine.destroy = [](tq_emu* emu) { ++fakeOf(emu).destroys; };
  engine.loadROM = [](tq_emu* emu, const std::uint8_t*, std::size_t, char*, std::size_t) -> std::int32_t {
    return fakeOf(emu).loadRefused ? 0 : 1;
  };
  engine.fps = [](tq_emu* emu) { return fakeOf(emu).fps; };
  engine.sampleRate = [](tq_emu* emu) { return fakeOf(emu).sampleRate; };
  engine.coreVersion = [](tq_emu* emu) { return fakeOf(emu).version.c_str(); };
  engine.displayAspect = [](tq_emu* emu) { return fakeOf(emu).aspect; };
  engine.setKeys = [](tq_emu* emu, std::uint32_t mask) -> std::int32_t {
    fakeOf(emu).keys = mask;
    return 1;
  };
  engine.runFrame = [](tq_emu* emu) -> std::int32_t {
    // Counted before the result is chosen, so failed frames are included.
    ++fakeOf(emu).frames;
    return fakeOf(emu).frameFails ? 0 : 1;
  };
  engine.pixels = [](tq_emu* emu) -> const std::uint8_t* {
    return fakeOf(emu).nullPixels ? nullptr : fakeOf(emu).pixels.data();
  };
  // Both entries share one function, so nullPixels makes both return null.
  engine.picture = engine.pixels;
  engine.pictureFormat = [](tq_emu* emu) { return fakeOf(emu).pictureFormat; };
  engine.width = [](tq_emu* emu) { return fakeOf(emu).width; };
  engine.height = [](tq_emu* emu) { return fakeOf(emu).height; };
  engine.readAudio = [](tq_emu* emu, std::int16_t* buffer, std::int64_t maxFrames) -> std::int64_t {
    const std::int64_t frames = fakeOf(emu).audioFrames;
    // Writes no more than the buffer holds, two samples per frame, yet returns the unclamped
    // count. With audioFrames 5000 and maxFrames 2000 it writes 4000 samples and reports 5000,
    // which lets a test see how the caller treats a count past its buffer. A negative count writes
    // nothing and is returned as it is.
    for (std::int64_t i = 0; i < std::min(frames, maxFrames) * 2; ++i) buffer[i] = 1000;
    return frames;
  };
  engine.stateSize = [](tq_emu* emu) { return fakeOf(emu).stateSize; };
  engine.saveState = [](tq_emu* emu, std::uint8_t* buffer, std::uint64_t size) -> std::int32_t {
    if (fakeOf(emu).saveStateFails) return 0;
    // Fills as many bytes as the caller passes, whatever stateSize says. The constant pattern
    // makes a saved state easy to recognise.
    std::memset(buffer, 0x5A, size);
    return 1;
  };
  engine.loadState = [](tq_emu* emu, const std::uint8_t*, std::uint64_t) -> std::int32_t {
    return fakeOf(emu).stateRefused ? 0 : 1;
  };
  engine.batterySize = [](tq_emu* emu) { return fakeOf(emu).batterySize; };
  engine.saveBattery = [](tq_emu* emu, std::uint8_t* buffer, std::int64_t size) -> std::int32_t {
    std::memset(buffer, 0xB0, std::size_t(size));
    return 1;
  };
  engine.loadBattery = [](tq_emu* emu, const std::uint8_t*, std::uint64_t) -> std::int32_t {
    return fakeOf(emu).batteryRefused ? 0 : 1;
  };
  return engine;
}

} // namespace emulator
