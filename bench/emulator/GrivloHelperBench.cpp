// The helper hand-off against the bare core: mean time per frame of a game
// run through tq_emu_* (its core in a helper process in its sandbox, the
// picture and sound read from shared memory) against the same core run in this
// process, in alternating rounds of the same run. The heavy frame is the busy
// Game Boy Advance test game's: the core emulates every cycle of it.
#include "TestRoms.h"
#include "benchsupport/BenchTiming.h"

#include "grivlo/LocalCore.h"
#include "grivlo/PictureFormat.h"
#include "grivlo/grivlo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWarmupFrames = 60;
constexpr int kMeasuredFrames = 600;
constexpr int kRounds = 9;
constexpr double kGoalOverhead = 0.05;
constexpr std::int64_t kAudioFrames = 4096;

// What a frontend takes out of every frame: the picture and the sound.
struct Sink {
  std::vector<std::uint8_t> picture;
  std::vector<std::int16_t> sound = std::vector<std::int16_t>(kAudioFrames * 2);
};

template <typename Frame>
double meanFrameMicroseconds(Frame frame) {
  for (int i = 0; i < kWarmupFrames; ++i)
    if (!frame()) return -1;
  const auto start = Clock::now();
  for (int i = 0; i < kMeasuredFrames; ++i)
    if (!frame()) return -1;
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kMeasuredFrames;
}

double bareRound(std::int32_t system, const std::string& rom) {
  namespace local = grivlo::local;
  local::Emu* emu = local::create(system);
  char error[256] = {};
  if (!emu ||
      !local::loadROM(emu, reinterpret_cast<const std::uint8_t*>(rom.data()), rom.size(), error, sizeof error)) {
    local::destroy(emu);
    return -1;
  }
  Sink sink;
  const double mean = meanFrameMicroseconds([&] {
    if (!local::runFrame(emu)) return false;
    const std::uint8_t* pixels = local::pixels(emu);
    sink.picture.assign(pixels, pixels + std::size_t(local::width(emu)) * local::height(emu) *
                                             grivlo::bytesPerPixel(local::pictureFormat(emu)));
    local::readAudio(emu, sink.sound.data(), kAudioFrames);
    return true;
  });
  local::destroy(emu);
  return mean;
}

double helperRound(std::int32_t system, const std::string& rom) {
  tq_emu* emu = tq_emu_create(system);
  char error[256] = {};
  if (!emu ||
      !tq_emu_load_rom(emu, reinterpret_cast<const std::uint8_t*>(rom.data()), rom.size(), error, sizeof error)) {
    tq_emu_destroy(emu);
    return -1;
  }
  Sink sink;
  const double mean = meanFrameMicroseconds([&] {
    if (!tq_emu_run_frame(emu)) return false;
    const std::uint8_t* pixels = tq_emu_picture(emu);
    const auto format = grivlo::pictureFormatFromRaw(tq_emu_picture_format(emu));
    if (!pixels || !format) return false;
    sink.picture.assign(pixels,
                        pixels + std::size_t(tq_emu_width(emu)) * tq_emu_height(emu) * grivlo::bytesPerPixel(*format));
    tq_emu_read_audio(emu, sink.sound.data(), kAudioFrames);
    return true;
  });
  tq_emu_destroy(emu);
  return mean;
}

using benchsupport::median;

void compare(const char* name, std::int32_t system, const std::string& rom) {
  std::vector<double> bare, helper, ratios;
  for (int round = 0; round < kRounds; ++round) {
    const double b = bareRound(system, rom);
    const double h = helperRound(system, rom);
    if (b <= 0 || h <= 0) {
      std::printf("%s: a round did not run (bare %.1f, helper %.1f)\n", name, b, h);
      return;
    }
    bare.push_back(b);
    helper.push_back(h);
    ratios.push_back(h / b);
  }
  const double overhead = median(ratios) - 1;
  std::printf("%s, %d alternating rounds of %d frames: helper %.1f us, bare core %.1f us per frame (medians); "
              "median overhead %+.1f %% (goal within %.0f %%: %s)\n",
              name, kRounds, kMeasuredFrames, median(helper), median(bare), overhead * 100, kGoalOverhead * 100,
              overhead <= kGoalOverhead ? "met" : "missed");
}

} // namespace

int main() {
  compare("GBA, busy game (heavy frame)", TQ_EMU_SYSTEM_GBA, testroms::gameBoyAdvanceRom({.busy = true}));
  compare("GBA, plain test game", TQ_EMU_SYSTEM_GBA, testroms::gameBoyAdvanceRom());
  compare("NES", TQ_EMU_SYSTEM_NES, testroms::nesRom());
  return 0;
}
