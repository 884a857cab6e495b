// A key press to the first frame the core runs with it: the press goes
// through the player's key state (by hardware keycode), which the player
// reads once per display frame (here a 16 ms timer stands in for the frame
// clock), into the session's key mask; the session's frame loop on the main
// loop runs the real core at its rate and records each frame's mask with the
// time taken before it ran.
// Presses come at varied points of the frame interval. Goal: p95 within one
// frame interval.
#include "TestRoms.h"
#include "benchsupport/BenchTiming.h"
#include "emulator/EmulatorFrameTiming.h"
#include "emulator/EmulatorSessionModel.h"
#include "gameplayer/DesktopEmulatorInputState.h"
#include "gameplayer/DesktopEmulatorKeys.h"
#include "runtime/AudioSinkSetting.h"
#include "runtime/FileStorage.h"
#include "runtime/MainLoop.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

namespace {

constexpr int kPresses = 200;
constexpr unsigned kKeycodeJ = 44; // J plays A
constexpr std::uint32_t kSeed = 59;
constexpr std::chrono::milliseconds kDisplayFrame{16};

using benchsupport::percentile;

double monotonicSeconds() { return double(g_get_monotonic_time()) / 1e6; }

} // namespace

int main() {
  g_setenv(std::string(runtime::AudioSinkSetting::environmentVariable).c_str(), "fakesink", TRUE);
  char folderTemplate[] = "/tmp/talvo-input-bench-XXXXXX";
  const std::filesystem::path folder = g_mkdtemp(folderTemplate);
  g_setenv("TALVO_HOME", folder.c_str(), TRUE);
  const auto path = folder / "bench.gba";
  if (!runtime::writeFileAtomically(path, testroms::gameBoyAdvanceRom())) return 1;

  emulator::EmulatorSessionModel::Options options;
  options.validationEnabled = true; // records each frame's mask and time
  options.saveRoot = folder / "saves";
  emulator::EmulatorSessionModel session(
      *emulator::EmulatorGame::make(foundation::URL::fileURL(path.string()), "bench.gba"), std::move(options));
  const auto bit = gameplayer::desktopEmulatorKeyBit(kKeycodeJ);
  if (!bit) return 1;
  gameplayer::DesktopEmulatorInputState keys(
      {[&](std::uint32_t mask) { session.input().setDesktopInputMask(mask); }, [] {}});
  keys.configure(true, true, session.input().desktopInputReset());
  keys.setFocused(true);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  const auto displayFrames = runtime::runEvery(kDisplayFrame, [&] {
    keys.poll();
    return true;
  });
  std::mt19937 random(kSeed);
  std::vector<double> latencies;
  double frameInterval = 0;
  std::optional<double> pressedAt;
  runtime::SourceHandle next;

  std::function<void()> press = [&] {
    keys.keyPressed(kKeycodeJ, false);
    pressedAt = monotonicSeconds();
  };
  auto schedulePress = [&] {
    // Somewhere within the next two frame intervals after a frame.
    std::uniform_int_distribution<int> milliseconds(0, int(frameInterval * 2e3));
    next = runtime::runAfter(std::chrono::milliseconds(milliseconds(random)), press);
  };
  auto frameConnection = session.events().imageChanged.connect([&] {
    if (!pressedAt || session.counters().recentInputSamples().empty()) return;
    const auto& sample = session.counters().recentInputSamples().back();
    if (!(sample.mask & *bit) || sample.systemUptime < *pressedAt) return;
    latencies.push_back((sample.systemUptime - *pressedAt) * 1e3);
    pressedAt.reset();
    keys.keyReleased(kKeycodeJ);
    if (latencies.size() == kPresses) {
      g_main_loop_quit(loop);
      return;
    }
    schedulePress();
  });
  auto readyConnection = session.events().changed.connect([&] {
    if (session.error()) {
      std::fprintf(stderr, "the game failed: %s\n", session.error()->c_str());
      g_main_loop_quit(loop);
      return;
    }
    if (frameInterval > 0 || !session.isReady() || !session.info()) return;
    frameInterval = emulator::EmulatorFrameTiming::interval(session.info()->fps);
    schedulePress();
  });
  session.start();
  g_main_loop_run(loop);
  frameConnection.disconnect();
  readyConnection.disconnect();
  session.stop();
  g_main_loop_unref(loop);

  if (latencies.empty()) return 1;
  const double intervalMs = frameInterval * 1e3;
  const double p95 = percentile(latencies, 0.95);
  std::printf("presses: %zu, frame interval %.2f ms\n", latencies.size(), intervalMs);
  std::printf("press to the mask of the next frame: median %.2f ms, p95 %.2f ms, max %.2f ms\n",
              percentile(latencies, 0.5), p95, percentile(latencies, 1.0));
  std::printf("goal: p95 within one frame interval: %s\n", p95 <= intervalMs ? "met" : "NOT met");
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
