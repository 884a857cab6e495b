// Mean frame time of EmulatorRuntime (the core in its helper process, sound
// copied, the picture handed on as the core drew it, result delivered on the
// main loop) against the same core driven directly through its libretro entry
// points in this process, frames back to back; the time a frame takes when
// frames are asked for at the game's rate, as a game runs, with the runtime
// handing each frame to its queue thread and back or awaiting it on the main
// loop; beside both, the machine's own cost of waking another process once a
// frame (the bare core after a round trip to a sleeping process); and the time
// to hash a 32 MiB ROM for the save store.
#include "TestRoms.h"
#include "benchsupport/BenchTiming.h"

#include "emulator/EmulatorRuntime.h"
#include "emulator/EmulatorSaveStore.h"
#include "emulator/GrivloEngine.h"
#include "grivlo/CoreLibrary.h"
#include "grivlo/LibretroInterface.h"
#include "runtime/MainLoop.h"

#include <dlfcn.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace emulator;
namespace libretro = grivlo::libretro;
using Clock = std::chrono::steady_clock;

namespace {

// CPU time of the whole process (all threads), in microseconds.
double processCpuMicroseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

struct Timing {
  double wall; // mean wall time per frame, us
  double cpu;  // mean process CPU time per frame, us
};

constexpr int kWarmupFrames = 120;
constexpr int kMeasuredFrames = 1000;
// Bare and runtime runs alternate, so both see the same machine load.
constexpr int kRounds = 11;

// The least a frontend can do: accept the picture and sound, report no keys.
namespace bare {
std::map<std::string, std::string> options;
std::size_t soundFrames = 0;
bool environment(unsigned command, void* data) {
  switch (command) {
  case libretro::envSetPixelFormat: return true;
  case libretro::envGetCanDupe: *static_cast<bool*>(data) = true; return true;
  case libretro::envGetSystemDirectory:
  case libretro::envGetSaveDirectory: *static_cast<const char**>(data) = g_get_tmp_dir(); return true;
  case libretro::envGetVariable: {
    auto* variable = static_cast<libretro::Variable*>(data);
    const auto found = options.find(variable->key);
    if (found == options.end()) return false;
    variable->value = found->second.c_str();
    return true;
  }
  default: return false;
  }
}
void video(const void*, unsigned, unsigned, std::size_t) {}
void sample(std::int16_t, std::int16_t) { ++soundFrames; }
std::size_t batch(const std::int16_t*, std::size_t frames) {
  soundFrames += frames;
  return frames;
}
void poll() {}
std::int16_t input(unsigned, unsigned, unsigned, unsigned) { return 0; }
} // namespace bare

struct BareCore {
  void* handle = nullptr;
  libretro::CoreEntryPoints e{};
  std::string rom;

  BareCore(const char* file, const std::string& romBytes, std::map<std::string, std::string> options) : rom(romBytes) {
    bare::options = std::move(options);
    handle = dlopen((grivlo::coreDirectory() / file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    auto sym = [&](const char* name) { return dlsym(handle, name); };
    e.setEnvironment = reinterpret_cast<decltype(e.setEnvironment)>(sym("retro_set_environment"));
    e.setVideoRefresh = reinterpret_cast<decltype(e.setVideoRefresh)>(sym("retro_set_video_refresh"));
    e.setAudioSample = reinterpret_cast<decltype(e.setAudioSample)>(sym("retro_set_audio_sample"));
    e.setAudioSampleBatch = reinterpret_cast<decltype(e.setAudioSampleBatch)>(sym("retro_set_audio_sample_batch"));
    e.setInputPoll = reinterpret_cast<decltype(e.setInputPoll)>(sym("retro_set_input_poll"));
    e.setInputState = reinterpret_cast<decltype(e.setInputState)>(sym("retro_set_input_state"));
    e.init = reinterpret_cast<decltype(e.init)>(sym("retro_init"));
    e.deinit = reinterpret_cast<decltype(e.deinit)>(sym("retro_deinit"));
    e.run = reinterpret_cast<decltype(e.run)>(sym("retro_run"));
    e.loadGame = reinterpret_cast<decltype(e.loadGame)>(sym("retro_load_game"));
    e.unloadGame = reinterpret_cast<decltype(e.unloadGame)>(sym("retro_unload_game"));
    e.setEnvironment(&bare::environment);
    e.setVideoRefresh(&bare::video);
    e.setAudioSample(&bare::sample);
    e.setAudioSampleBatch(&bare::batch);
    e.setInputPoll(&bare::poll);
    e.setInputState(&bare::input);
    e.init();
    libretro::GameInfo game{"game", rom.data(), rom.size(), nullptr};
    if (!e.loadGame(&game)) {
      e.deinit();
      dlclose(handle);
      handle = nullptr;
    }
  }
  ~BareCore() {
    if (!handle) return;
    e.unloadGame();
    e.deinit();
    dlclose(handle);
  }

  void run() { e.run(); }

  // `beforeEach` runs before every frame, within the time measured.
  Timing meanFrameTime(int frames, const std::function<void()>& beforeEach = {}) {
    const auto frame = [&] {
      if (beforeEach) beforeEach();
      e.run();
    };
    for (int i = 0; i < kWarmupFrames; ++i) frame();
    const auto start = Clock::now();
    const double cpuStart = processCpuMicroseconds();
    for (int i = 0; i < frames; ++i) frame();
    return {std::chrono::duration<double, std::micro>(Clock::now() - start).count() / frames,
            (processCpuMicroseconds() - cpuStart) / frames};
  }
};

// Frames run one after another, each awaited on the main loop as the frame loop does.
Timing runtimeMeanFrameTime(EmulatorSystem system, const std::string& rom, int frames) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  auto runtime = EmulatorRuntime::create();
  int remaining = kWarmupFrames + frames;
  Clock::time_point start;
  double cpuStart = 0;
  Timing result{-1, -1};
  std::function<void()> next = [&] {
    if (remaining == frames) {
      start = Clock::now();
      cpuStart = processCpuMicroseconds();
    }
    if (remaining == 0) {
      result = {std::chrono::duration<double, std::micro>(Clock::now() - start).count() / frames,
                (processCpuMicroseconds() - cpuStart) / frames};
      g_main_loop_quit(loop);
      return;
    }
    --remaining;
    runtime->runFrame(false, [&](EmulatorRuntime::Result<EmulatorFrame> frame) {
      if (!frame) {
        std::fprintf(stderr, "frame failed\n");
        g_main_loop_quit(loop);
        return;
      }
      next();
    });
  };
  runtime->open(system, EmulatorBytes(rom.begin(), rom.end()), [&](EmulatorRuntime::Result<GrivloInfo> info) {
    if (!info) {
      std::fprintf(stderr, "open failed\n");
      g_main_loop_quit(loop);
      return;
    }
    next();
  });
  g_main_loop_run(loop);
  runtime.reset();
  g_main_loop_unref(loop);
  return result;
}

// Frames asked for at 60 a second, as a running game asks for them: the time
// from each request to its result on the main loop, in microseconds.
constexpr int kPacedWarmupFrames = 30;
constexpr int kPacedFrames = 180;
constexpr int kPacedRounds = 3;
constexpr std::int64_t kPacedPeriodMicroseconds = 16'667;

using FrameRequest = std::function<void(std::function<void(bool)>)>;

std::vector<double> pacedFrameTimes(const FrameRequest& request) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::vector<double> times;
  int asked = 0;
  std::int64_t next = g_get_monotonic_time();
  runtime::SourceHandle tick;
  std::function<void()> schedule = [&] {
    tick = runtime::runAtMonotonicTime(next, [&] {
      const std::int64_t start = g_get_monotonic_time();
      request([&, start](bool ran) {
        if (!ran) {
          times.clear();
          g_main_loop_quit(loop);
          return;
        }
        if (++asked > kPacedWarmupFrames) times.push_back(double(g_get_monotonic_time() - start));
        if (asked == kPacedWarmupFrames + kPacedFrames) return g_main_loop_quit(loop);
        next += kPacedPeriodMicroseconds;
        schedule();
      });
    });
  };
  schedule();
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return times;
}

std::vector<double> pacedRuntimeFrameTimes(const GrivloEngine& engine, EmulatorSystem system, const std::string& rom) {
  auto runtime = EmulatorRuntime::create(engine);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  bool opened = false;
  runtime->open(system, EmulatorBytes(rom.begin(), rom.end()), [&](EmulatorRuntime::Result<GrivloInfo> info) {
    opened = info.has_value();
    g_main_loop_quit(loop);
  });
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  if (!opened) return {};
  return pacedFrameTimes([&](std::function<void(bool)> done) {
    runtime->runFrame(false, [done](EmulatorRuntime::Result<EmulatorFrame> frame) { done(frame.has_value()); });
  });
}

// The floor of any core in a process of its own on this machine: a sleeping
// process woken for a 16-byte round trip, awaited on the main loop, before each
// frame of the bare core. What the runtime adds beyond this is its own.
class EchoProcess {
public:
  EchoProcess() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(pair[0]);
      char bytes[16];
      for (;;) {
        const ssize_t got = ::read(pair[1], bytes, sizeof bytes);
        if (got <= 0 || ::write(pair[1], bytes, std::size_t(got)) != got) ::_exit(0);
      }
    }
    ::close(pair[1]);
    if (pid > 0)
      socket = pair[0];
    else
      ::close(pair[0]);
  }
  ~EchoProcess() {
    if (socket >= 0) ::close(socket);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
  EchoProcess(const EchoProcess&) = delete;
  EchoProcess& operator=(const EchoProcess&) = delete;

  bool ready() const { return socket >= 0; }

  // Sends the request and sleeps in poll until the answer comes.
  bool roundTripNow() {
    char bytes[16] = {};
    if (::write(socket, bytes, sizeof bytes) != ssize_t(sizeof bytes)) return false;
    pollfd answer{socket, POLLIN, 0};
    return ::poll(&answer, 1, -1) == 1 && ::read(socket, bytes, sizeof bytes) == ssize_t(sizeof bytes);
  }

  // Sends the request; the answer is awaited on the main loop.
  void roundTrip(std::function<void(bool)> answered) {
    const char bytes[16] = {};
    if (::write(socket, bytes, sizeof bytes) != ssize_t(sizeof bytes)) return answered(false);
    pending = std::move(answered);
    g_unix_fd_add(socket, G_IO_IN, &EchoProcess::readable, this);
  }

private:
  static gboolean readable(int descriptor, GIOCondition, gpointer self) {
    char bytes[16];
    const bool answered = ::read(descriptor, bytes, sizeof bytes) == ssize_t(sizeof bytes);
    auto done = std::move(static_cast<EchoProcess*>(self)->pending);
    done(answered);
    return G_SOURCE_REMOVE;
  }

  int socket = -1;
  pid_t pid = -1;
  std::function<void(bool)> pending;
};

void comparePacedFrameTimes(const char* name, EmulatorSystem system, const char* coreFile, const std::string& rom,
                            const std::map<std::string, std::string>& options) {
  // Today's engine table without its main-loop frames: every frame goes through the queue thread.
  GrivloEngine throughQueue = GrivloEngine::grivlo();
  throughQueue.beginFrame = nullptr;
  std::vector<double> bare, floor, queued, awaited;
  for (int round = 0; round < kPacedRounds; ++round) {
    {
      BareCore core(coreFile, rom, options);
      if (!core.handle) return;
      const auto times = pacedFrameTimes([&](std::function<void(bool)> done) {
        core.run();
        done(true);
      });
      bare.insert(bare.end(), times.begin(), times.end());
    }
    {
      BareCore core(coreFile, rom, options);
      EchoProcess echo;
      if (!core.handle || !echo.ready()) return;
      const auto times = pacedFrameTimes([&](std::function<void(bool)> done) {
        echo.roundTrip([&core, done](bool answered) {
          if (answered) core.run();
          done(answered);
        });
      });
      floor.insert(floor.end(), times.begin(), times.end());
    }
    const auto viaQueue = pacedRuntimeFrameTimes(throughQueue, system, rom);
    const auto viaMainLoop = pacedRuntimeFrameTimes(GrivloEngine::grivlo(), system, rom);
    if (viaQueue.empty() || viaMainLoop.empty()) {
      std::printf("%s: a paced round did not run\n", name);
      return;
    }
    queued.insert(queued.end(), viaQueue.begin(), viaQueue.end());
    awaited.insert(awaited.end(), viaMainLoop.begin(), viaMainLoop.end());
  }
  const double bareMedian = benchsupport::median(bare);
  std::printf("%s, paced at 60 frames a second, %d rounds of %d frames (median per frame):\n"
              "  bare core %.1f us; runtime through its queue thread %.1f us (%+.1f us); "
              "runtime awaited on the main loop %.1f us (%+.1f us, goal under +150 us: %s)\n"
              "  comparison: bare core after a round trip to a sleeping process %.1f us (%+.1f us)\n",
              name, kPacedRounds, kPacedFrames, bareMedian, benchsupport::median(queued),
              benchsupport::median(queued) - bareMedian, benchsupport::median(awaited),
              benchsupport::median(awaited) - bareMedian,
              benchsupport::median(awaited) - bareMedian < 150 ? "met" : "missed", benchsupport::median(floor),
              benchsupport::median(floor) - bareMedian);
}

using benchsupport::median;

double mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return sum / values.size();
}

void compareFrameTimes(const char* name, EmulatorSystem system, const char* coreFile, const std::string& rom,
                       std::map<std::string, std::string> options) {
  std::vector<double> bareTimes, runtimeTimes, ratios, bareCpu, runtimeCpu, cpuRatios, floorRatios;
  for (int round = 0; round < kRounds; ++round) {
    Timing bareTiming{};
    {
      BareCore core(coreFile, rom, options);
      if (!core.handle) {
        std::printf("%s: the bare core did not load\n", name);
        return;
      }
      bareTiming = core.meanFrameTime(kMeasuredFrames);
    }
    const Timing runtimeTiming = runtimeMeanFrameTime(system, rom, kMeasuredFrames);
    Timing floorTiming{};
    {
      BareCore core(coreFile, rom, options);
      EchoProcess echo;
      if (!core.handle || !echo.ready()) return;
      floorTiming = core.meanFrameTime(kMeasuredFrames, [&] {
        if (!echo.roundTripNow()) std::fprintf(stderr, "round trip failed\n");
      });
    }
    floorRatios.push_back(floorTiming.wall / bareTiming.wall);
    bareTimes.push_back(bareTiming.wall);
    runtimeTimes.push_back(runtimeTiming.wall);
    ratios.push_back(runtimeTiming.wall / bareTiming.wall);
    bareCpu.push_back(bareTiming.cpu);
    runtimeCpu.push_back(runtimeTiming.cpu);
    cpuRatios.push_back(runtimeTiming.cpu / bareTiming.cpu);
  }
  std::printf("%s, %d alternating rounds of %d frames:\n"
              "  wall time per frame: runtime %.1f us, bare core %.1f us; median ratio %.3f (overhead %+.1f %%); "
              "best rounds %.1f us vs %.1f us\n"
              "  CPU time per frame:  runtime %.1f us, bare core %.1f us; median ratio %.3f (overhead %+.1f %%)\n"
              "  comparison: bare core after a round trip to a sleeping process, median ratio %.3f\n",
              name, kRounds, kMeasuredFrames, mean(runtimeTimes), mean(bareTimes), median(ratios),
              (median(ratios) - 1) * 100, *std::min_element(runtimeTimes.begin(), runtimeTimes.end()),
              *std::min_element(bareTimes.begin(), bareTimes.end()), mean(runtimeCpu), mean(bareCpu), median(cpuRatios),
              (median(cpuRatios) - 1) * 100, median(floorRatios));
}

void hashLargeRom() {
  const std::string rom = testroms::gameBoyAdvanceRom({.size = 32u * 1024 * 1024});
  const EmulatorBytes bytes(rom.begin(), rom.end());
  std::vector<double> times;
  std::string hex;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    hex = EmulatorSaveStore::hexString(EmulatorSaveStore::sha256(bytes));
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::printf("SHA-256 of a 32 MiB ROM: median %.1f ms (goal under 200 ms) [%s]\n", median(times),
              hex.substr(0, 16).c_str());
}

} // namespace

// With an argument, only the part it names: "back-to-back", "paced" or "hash".
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  const auto runs = [&](const char* part) { return only.empty() || only == part; };
  const std::map<std::string, std::string> mgbaOptions{
      {"mgba_use_bios", "OFF"}, {"mgba_skip_bios", "ON"}, {"mgba_sgb_borders", "OFF"}};
  if (runs("back-to-back")) {
    compareFrameTimes("GBA", EmulatorSystem::gba, "mgba_libretro.so", testroms::gameBoyAdvanceRom(), mgbaOptions);
    compareFrameTimes("NES", EmulatorSystem::nes, "nestopia_libretro.so", testroms::nesRom(),
                      {{"nestopia_ram_power_state", "0x00"}});
  }
  if (runs("paced")) {
    comparePacedFrameTimes("GBA", EmulatorSystem::gba, "mgba_libretro.so", testroms::gameBoyAdvanceRom(), mgbaOptions);
    comparePacedFrameTimes("NES", EmulatorSystem::nes, "nestopia_libretro.so", testroms::nesRom(),
                           {{"nestopia_ram_power_state", "0x00"}});
  }
  if (runs("hash")) hashLargeRom();
  return 0;
}
