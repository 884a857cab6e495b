// Runs a ROM through the emulator runtime for N frames with a key mask and
// prints what the engine reported and what came out of it.
//   emulator-probe [--paced] <rom> [frames=600] [key-mask=0]
// --paced runs the frames at the core's own frame rate instead of back to back.
//   emulator-probe --write-test-rom <nes|gb|gbc|gba> <path>
#include "TestRoms.h"

#include "emulator/EmulatorGame.h"
#include "emulator/EmulatorRuntime.h"
#include "runtime/FileStorage.h"

#include <glib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace emulator;

namespace {

// Puts the console name behind a dot as a file extension, so "gba" is looked up as "rom.gba" by
// the same rule that applies to real ROM files. Returns 2 for an unknown console and 1 when the
// file cannot be written.
int writeTestRom(const std::string& systemName, const std::string& path) {
  const auto system = emulatorSystemForFileName("rom." + systemName);
  if (!system) {
    std::fprintf(stderr, "unknown console: %s\n", systemName.c_str());
    return 2;
  }
  std::string rom;
  switch (*system) {
  case EmulatorSystem::nes: rom = testroms::nesRom(); break;
  case EmulatorSystem::gb: rom = testroms::gameBoyRom(); break;
  case EmulatorSystem::gbc: rom = testroms::gameBoyRom({.colorFlag = 0x80}); break;
  case EmulatorSystem::gba: rom = testroms::gameBoyAdvanceRom(); break;
  }
  if (!runtime::writeFileAtomically(path, rom)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}

// The result is printed with %s, so the raw names must be null-terminated text that outlives this
// call.
const char* failureName(EmulatorFailure failure) { return toRaw(failure).data(); }

} // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--write-test-rom") return writeTestRom(argv[2], argv[3]);
  bool paced = false;
  if (argc > 1 && std::string(argv[1]) == "--paced") {
    paced = true;
    // Drops the flag, so the ROM path is at argv[1] with or without it.
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s [--paced] <rom> [frames] [key-mask]\n       %s --write-test-rom <nes|gb|gbc|gba> <path>\n",
                 argv[0], argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  // Base 0 accepts decimal, hexadecimal and octal, for the mask as well: 0x10 is 16 and 010 is 8.
  // Text that is not a number gives 0, and with 0 frames the report follows directly after
  // opening.
  const long frames = argc > 2 ? std::strtol(argv[2], nullptr, 0) : 600;
  const auto mask = static_cast<std::uint32_t>(argc > 3 ? std::strtoul(argv[3], nullptr, 0) : 0);

  // Makes a relative path absolute against the working directory for the file URL. The result is
  // allocated by GLib and has to be freed.
  gchar* absolute = g_canonicalize_filename(path.c_str(), nullptr);
  const auto game = EmulatorGame::make(foundation::URL::fileURL(absolute), path);
  g_free(absolute);
  if (!game) {
    std::fprintf(stderr, "the file name names no console (.nes, .gb, .gbc, .gba)\n");
    return 2;
  }
  auto rom = game->readROM();
  if (!rom) {
    if (const auto* failure = std::get_if<EmulatorFailure>(&rom.error()))
      std::fprintf(stderr, "ROM refused: %s\n", failureName(*failure));
    else
      std::fprintf(stderr, "ROM could not be read\n");
    return 1;
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  auto runtime = EmulatorRuntime::create();
  int status = 0;
  long framesRun = 0;
  std::size_t samples = 0;
  int width = 0, height = 0;
  GrivloInfo info;
  std::chrono::steady_clock::time_point started;
  const auto fail = [&](const char* step, EmulatorFailure failure) {
    std::fprintf(stderr, "%s failed: %s\n", step, failureName(failure));
    status = 1;
    g_main_loop_quit(loop);
  };

  // Runs once all frames are done, as a chain in which each step starts from the callback of the
  // last: save the state, load it back, save the battery, print, close. A failed step ends the run
  // before anything is printed, which is why the output can say that the state loads back.
  std::function<void()> report = [&] {
    runtime->saveState([&](EmulatorRuntime::Result<EmulatorBytes> state) {
      if (!state) return fail("save state", state.error());
      // Taken before the state is moved into loadState, and copied into the inner callbacks
      // because this local ends with the callback.
      const std::size_t stateSize = state->size();
      runtime->loadState(std::move(*state), [&, stateSize](EmulatorRuntime::Result<void> loaded) {
        if (!loaded) return fail("load state", loaded.error());
        runtime->saveBattery([&, stateSize](EmulatorRuntime::Result<std::optional<EmulatorBytes>> battery) {
          if (!battery) return fail("save battery", battery.error());
          const double seconds =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
          std::printf("console: %s\n", std::string(shortName(game->system)).c_str());
          std::printf("core version: %s\n", info.version.c_str());
          std::printf("frame size: %dx%d\n", width, height);
          std::printf("core frame rate: %.4f\n", info.fps);
          std::printf("frames run: %ld in %.3f s (%.1f frames per second)\n", framesRun, seconds,
                      seconds > 0 ? framesRun / seconds : 0.0);
          std::printf("sample rate: %d\n", info.sampleRate);
          // A stereo frame is one left and one right sample, so 1600 samples make 800 frames.
          std::printf("audio samples: %zu (%zu stereo frames)\n", samples, samples / 2);
          std::printf("aspect ratio: %s\n", info.aspectRatio ? fmt::format("{:.4f}", *info.aspectRatio).c_str() : "none");
          std::printf("state size: %zu (loads back: yes)\n", stateSize);
          std::printf("battery size: %zu\n", *battery ? (*battery)->size() : std::size_t(0));
          // Quits only from the close callback, so the loop keeps running until the runtime has
          // closed.
          runtime->close([&] { g_main_loop_quit(loop); });
        });
      });
    });
  };

  // Requests one frame and calls itself from the callback, so a new frame is not asked for until
  // the last has arrived. It is a named std::function so that it can refer to itself and the timer
  // can take its address.
  std::function<void()> next = [&] {
    if (framesRun >= frames) return report();
    runtime->runFrame(false, [&](EmulatorRuntime::Result<EmulatorFrame> frame) {
      if (!frame) return fail("frame", frame.error());
      ++framesRun;
      samples += frame->samples.size();
      width = frame->width;
      height = frame->height;
      // A frame rate of zero or less cannot be paced and would spoil the division below, so such a
      // run goes back to back.
      if (!paced || info.fps <= 0) return next();
      // Frame n is due n / fps seconds after the start.
      const auto due = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(framesRun / info.fps));
      // Measuring from the start keeps small delays from adding up. At 60 frames per second, frame
      // 90 is due at 1.5 s; if 1.48 s have passed, the wait is 20 ms. A late frame gives a
      // negative wait, which becomes 0.
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
      g_timeout_add_full(
          G_PRIORITY_DEFAULT, wait.count() > 0 ? static_cast<guint>(wait.count()) : 0,
          [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            // Each timer fires once, as the next frame sets its own.
            return G_SOURCE_REMOVE;
          },
          &next, nullptr);
    });
  };

  runtime->open(game->system, std::move(*rom), [&](EmulatorRuntime::Result<GrivloInfo> opened) {
    if (!opened) return fail("open", opened.error());
    // Stored before the first frame because pacing reads the frame rate from it. The key mask is
    // set once and not changed during the run.
    info = *opened;
    runtime->setKeys(mask);
    started = std::chrono::steady_clock::now();
    next();
  });
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return status;
}
