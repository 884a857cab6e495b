// A game played in the real browser window, as a person plays it: the program
// started on a ROM with its own renderer choice (cairo where no GPU draws GL),
// its sound going to a sink paced in real time (fakesink with clock sync), and
// in validation mode, whose reports carry the time of every frame the core ran.
// Per console: the frames the core ran a second and the frames drawn on the
// window a second (X damage on the window), how much of the window each redraw
// covered, frames dropped (slots of the core's rate that ran no frame), the
// sound that reached the sink against what the frames made, and the processor
// time of the browser, its game helper and the X server.
// Goal on two cores with other work on the machine: the core's own rate
// (NES 60.1 or 60.0 as the core is set, Game Boy and Game Boy Advance 59.7
// frames a second) run and drawn, none dropped, the sound unbroken.
// Run under a display on two cores, the X server with it:
//   taskset -c 6,7 xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- game-speed-bench [seconds]
//   [nes|gb|gba]...
#include "TestRoms.h"
#include "grivlo/grivlo.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <glib.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kWarmUpSeconds = 4;
constexpr double kDefaultSeconds = 15;
constexpr double kStartLimitSeconds = 60;
// A redraw reaches the server in bands from the top down (cairo sends a large
// picture in requests of its largest request size), several milliseconds
// apart when the processors are busy. Each band is reported by itself, with
// the server's time: one starting below the last, within a display refresh of
// it, belongs to the same redraw.
constexpr Time kSameRedrawMilliseconds = 17;
// A frame later than this share of its interval after the one before left a slot empty.
constexpr double kLateShare = 1.5;

double now() { return double(g_get_monotonic_time()) / 1e6; }

struct Console {
  const char* name;
  const char* extension;
  int system;
  std::string rom;
};

struct CoreRates {
  double fps = 0;
  int sampleRate = 0;
};

std::optional<CoreRates> coreRates(const Console& console) {
  tq_emu* emu = tq_emu_create(console.system);
  if (!emu) return std::nullopt;
  char error[256] = {};
  std::optional<CoreRates> rates;
  if (tq_emu_load_rom(emu, reinterpret_cast<const std::uint8_t*>(console.rom.data()), console.rom.size(), error,
                      sizeof error))
    rates = CoreRates{tq_emu_fps(emu), tq_emu_sample_rate(emu)};
  tq_emu_destroy(emu);
  return rates;
}

// Processor seconds of one process (user and system) from /proc.
double processSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double user = 0, system = 0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) user = std::strtod(field.c_str(), nullptr);
    if (index == 15) system = std::strtod(field.c_str(), nullptr);
  }
  return (user + system) / double(sysconf(_SC_CLK_TCK));
}

std::string processLine(pid_t pid, const char* file) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

pid_t parentOf(pid_t pid) {
  const std::string stat = processLine(pid, "stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string state;
  pid_t parent = 0;
  fields >> state >> parent;
  return parent;
}

// Whether `pid` runs under `ancestor` (the game helper runs inside its sandbox's process).
bool descendsFrom(pid_t pid, pid_t ancestor) {
  for (int depth = 0; depth < 4 && pid > 1; ++depth)
    if ((pid = parentOf(pid)) == ancestor) return true;
  return false;
}

// The first process matching `accept`, or 0.
template <typename Accept>
pid_t findProcess(Accept accept) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    const pid_t pid = std::stoi(name);
    if (accept(pid)) return pid;
  }
  return 0;
}

// The X server of this display, when it runs on this machine.
pid_t displayServer() {
  std::string display = g_getenv("DISPLAY") ? g_getenv("DISPLAY") : "";
  if (const auto dot = display.find('.', display.find(':')); dot != std::string::npos) display.resize(dot);
  return findProcess([&](pid_t pid) {
    const std::string command = processLine(pid, "cmdline");
    return command.rfind("Xvfb ", 0) == 0 || command.find("/Xvfb ") != std::string::npos
               ? (" " + command + " ").find(" " + display + " ") != std::string::npos
               : false;
  });
}

// The browser's biggest shown top-level window.
Window browserWindow(Display* display, pid_t pid) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Window best = 0;
  long bestArea = 0;
  std::vector<std::pair<Window, int>> pending{{DefaultRootWindow(display), 0}};
  while (!pending.empty()) {
    const auto [window, depth] = pending.back();
    pending.pop_back();
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) continue;
    for (unsigned i = 0; i < count; ++i) {
      if (depth < 2) pending.push_back({children[i], depth + 1});
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                             &data) != Success ||
          !data)
        continue;
      const bool ours = items == 1 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
      XFree(data);
      XWindowAttributes attributes;
      if (!ours || !XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
        continue;
      const long area = long(attributes.width) * attributes.height;
      if (area > bestArea) {
        bestArea = area;
        best = children[i];
      }
    }
    if (children) XFree(children);
  }
  return best;
}

struct Report {
  bool ready = false;
  std::int64_t frames = 0;
  std::int64_t audioFrames = 0;
  std::map<std::int64_t, double> frameTimes; // frame number to the monotonic second it started
};

std::optional<Report> readReport(const fs::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  const auto json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  Report report;
  report.ready = json.value("ready", false) && !json.value("paused", true);
  report.frames = json.value("frames", std::int64_t(0));
  report.audioFrames = json.value("audioScheduledFrames", std::int64_t(0));
  for (const auto& sample : json.value("recentInputSamples", nlohmann::json::array()))
    report.frameTimes[sample.value("frame", std::int64_t(0))] = sample.value("systemUptime", 0.0);
  return report;
}

struct Measured {
  double coreFps = 0;
  double drawnFps = 0;
  double redrawShare = 0; // of the window, per redraw
  std::int64_t dropped = 0;
  std::int64_t late = 0;
  double longestGapMs = 0;
  double soundShare = 0;                               // sound frames at the sink per sound frame the core made
  double browserCpu = 0, helperCpu = 0, serverCpu = 0; // share of one core
};

class Browser {
public:
  Browser(const std::string& program, const fs::path& home, const fs::path& rom) {
    gchar** environment = g_get_environ();
    const std::vector<std::pair<const char*, std::string>> settings{{"TALVO_HOME", home.string()},
                                                                    {"TALVO_AUDIO_SINK", "fakesink"},
                                                                    {"TALVO_AUDIO_SINK_SYNC", "1"},
                                                                    {"G_MESSAGES_DEBUG", "Talvo-App"},
                                                                    {"LANG", "C.UTF-8"},
                                                                    {"LANGUAGE", "en"},
                                                                    {"GDK_BACKEND", "x11"}};
    for (const auto& [name, value] : settings) environment = g_environ_setenv(environment, name, value.c_str(), TRUE);
    // The program picks its renderer as on a person's machine, and logs its choice (Talvo-App).
    environment = g_environ_unsetenv(environment, "GSK_RENDERER");
    const std::string romPath = rom.string();
    gchar* argv[] = {const_cast<gchar*>(program.c_str()), const_cast<gchar*>("--emulator-validation"),
                     const_cast<gchar*>(romPath.c_str()), nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv, environment, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &error)) {
      std::fprintf(stderr, "could not start %s: %s\n", program.c_str(), error->message);
      g_error_free(error);
      pid = 0;
    }
    g_strfreev(environment);
  }
  ~Browser() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  pid_t pid = 0;
};

std::optional<Measured> play(Display* display, int damageBase, const std::string& program, const Console& console,
                             const CoreRates& rates, double seconds) {
  // The validation reports are written, flushed and renamed twice a second: in
  // memory, so the game does not wait on the disk for the bench's sake.
  gchar* made = g_dir_make_tmp("talvo-game-speed-XXXXXX", nullptr);
  fs::path folder = made;
  g_free(made);
  if (fs::is_directory("/dev/shm")) {
    fs::path inMemory = fs::path("/dev/shm") / folder.filename();
    fs::remove(folder);
    fs::create_directories(inMemory);
    folder = inMemory;
  }
  const fs::path rom = folder / (std::string("game.") + console.extension);
  std::ofstream(rom, std::ios::binary) << console.rom;
  const fs::path report =
      folder / "home" / "cache" / "EmulatorValidation" / (std::string(console.extension) + "-latest.json");

  std::optional<Measured> result;
  {
    Browser browser(program, folder / "home", rom);
    if (!browser.pid) return std::nullopt;
    Window window = 0;
    const double startLimit = now() + kStartLimitSeconds;
    while (!window && now() < startLimit) {
      g_usleep(100'000);
      window = browserWindow(display, browser.pid);
    }
    if (!window) {
      std::fprintf(stderr, "%s: no browser window\n", console.name);
      return std::nullopt;
    }
    // A person's window fills the screen and has the keys (no window manager is needed for either).
    const Screen* screen = DefaultScreenOfDisplay(display);
    XMoveResizeWindow(display, window, 0, 0, unsigned(screen->width), unsigned(screen->height));
    XRaiseWindow(display, window);
    XSync(display, False);
    std::optional<Report> latest;
    while (now() < startLimit) {
      XSetInputFocus(display, window, RevertToParent, CurrentTime);
      XSync(display, False);
      latest = readReport(report);
      if (latest && latest->ready && latest->frames > 0) break;
      g_usleep(100'000);
    }
    if (!latest || !latest->ready) {
      std::fprintf(stderr, "%s: the game did not start\n", console.name);
      return std::nullopt;
    }
    const auto isHelper = [&](pid_t pid) {
      return processLine(pid, "comm").rfind("talvo-grivlo", 0) == 0 && descendsFrom(pid, browser.pid);
    };
    pid_t helper = findProcess(isHelper);
    const pid_t server = displayServer();

    const Damage damage = XDamageCreate(display, window, XDamageReportRawRectangles);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    const double windowArea = double(attributes.width) * attributes.height;

    const double measureFrom = now() + kWarmUpSeconds;
    const double measureUntil = measureFrom + seconds;
    std::map<std::int64_t, double> frameTimes;
    Report first{}, last{};
    bool measuring = false;
    double browserStart = 0, helperStart = 0, serverStart = 0;
    std::int64_t redraws = 0;
    double redrawArea = 0;
    Time lastDamage = 0; // the server's milliseconds
    int lastDamageTop = 0;
    struct timespec seen {};
    for (;;) {
      pollfd events{ConnectionNumber(display), POLLIN, 0};
      ::poll(&events, 1, 10);
      while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != damageBase + XDamageNotify) continue;
        const auto& band = reinterpret_cast<const XDamageNotifyEvent&>(event);
        if (measuring) {
          if (!lastDamage || band.timestamp - lastDamage > kSameRedrawMilliseconds || band.area.y <= lastDamageTop)
            ++redraws;
          redrawArea += double(band.area.width) * band.area.height;
        }
        lastDamage = band.timestamp;
        lastDamageTop = band.area.y;
      }
      struct stat info {};
      if (::stat(report.c_str(), &info) == 0 &&
          (info.st_mtim.tv_sec != seen.tv_sec || info.st_mtim.tv_nsec != seen.tv_nsec)) {
        seen = info.st_mtim;
        if (auto read = readReport(report)) {
          frameTimes.insert(read->frameTimes.begin(), read->frameTimes.end());
          if (measuring) last = *read;
        }
      }
      const double at = now();
      if (!measuring && at >= measureFrom) {
        measuring = true;
        if (auto read = readReport(report)) first = last = *read;
        if (!helper) helper = findProcess(isHelper);
        browserStart = processSeconds(browser.pid);
        helperStart = helper ? processSeconds(helper) : 0;
        serverStart = server ? processSeconds(server) : 0;
      }
      if (measuring && at >= measureUntil) break;
    }
    const double elapsed = now() - measureFrom;
    Measured measured;
    measured.browserCpu = (processSeconds(browser.pid) - browserStart) / elapsed;
    measured.helperCpu = helper ? (processSeconds(helper) - helperStart) / elapsed : 0;
    measured.serverCpu = server ? (processSeconds(server) - serverStart) / elapsed : 0;
    XDamageDestroy(display, damage);
    measured.drawnFps = double(redraws) / elapsed;
    measured.redrawShare = redraws ? redrawArea / double(redraws) / windowArea : 0;

    // The frames the core started within the measured time, by their own clock.
    std::vector<double> times;
    std::int64_t firstFrame = -1, lastFrame = -1;
    for (const auto& [frame, time] : frameTimes) {
      if (time < measureFrom || time > measureUntil) continue;
      if (firstFrame < 0) firstFrame = frame;
      lastFrame = frame;
      times.push_back(time);
    }
    if (times.size() < 2 || lastFrame - firstFrame + 1 != std::int64_t(times.size())) {
      std::fprintf(stderr, "%s: frame times missing (%zu of %lld)\n", console.name, times.size(),
                   static_cast<long long>(lastFrame - firstFrame + 1));
      if (times.size() < 2) return std::nullopt;
    }
    const double span = times.back() - times.front();
    const double interval = 1 / rates.fps;
    measured.coreFps = double(times.size() - 1) / span;
    measured.dropped = std::max<std::int64_t>(0, std::llround(span * rates.fps) - std::int64_t(times.size() - 1));
    for (std::size_t i = 1; i < times.size(); ++i) {
      const double gap = times[i] - times[i - 1];
      measured.longestGapMs = std::max(measured.longestGapMs, gap * 1000);
      if (gap > kLateShare * interval) ++measured.late;
    }
    const double soundMade = double(last.frames - first.frames) * rates.sampleRate / rates.fps;
    measured.soundShare = soundMade > 0 ? double(last.audioFrames - first.audioFrames) / soundMade : 0;
    result = measured;
  }
  fs::remove_all(folder);
  return result;
}

} // namespace

int main(int argc, char** argv) {
  double seconds = kDefaultSeconds;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    const double value = std::strtod(argv[i], &end);
    if (end && *end == '\0' && value > 0)
      seconds = value;
    else
      only.emplace_back(argv[i]);
  }
  const std::string program = g_getenv("TALVO_BROWSER") ? g_getenv("TALVO_BROWSER") : TALVO_BROWSER_PROGRAM;
  Display* display = XOpenDisplay(nullptr);
  // The browser's window may go before the bench lets go of what it watched there.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  int damageBase = 0, damageError = 0;
  if (!display || !XDamageQueryExtension(display, &damageBase, &damageError)) {
    std::fprintf(stderr, "needs an X display with the damage extension (run under xvfb-run)\n");
    return 1;
  }
  const std::vector<Console> consoles{
      {"NES", "nes", TQ_EMU_SYSTEM_NES, testroms::nesRom({.tone = true})},
      {"Game Boy", "gb", TQ_EMU_SYSTEM_GB, testroms::gameBoyRom()},
      {"Game Boy Advance", "gba", TQ_EMU_SYSTEM_GBA, testroms::gameBoyAdvanceRom()},
  };
  std::printf("%s, %d processors, %.0f s a console after %.0f s of play\n", program.c_str(),
              int(g_get_num_processors()), seconds, kWarmUpSeconds);
  bool allMet = true;
  for (const Console& console : consoles) {
    if (!only.empty() && std::find(only.begin(), only.end(), console.extension) == only.end()) continue;
    const auto rates = coreRates(console);
    if (!rates) {
      std::printf("%s: the core did not load the ROM\n", console.name);
      allMet = false;
      continue;
    }
    const auto measured = play(display, damageBase, program, console, *rates, seconds);
    if (!measured) {
      std::printf("%s: no figures\n", console.name);
      allMet = false;
      continue;
    }
    // The core's own rate, rounded as the goal is written (59.7275 is 59.7).
    const double goal = std::floor(rates->fps * 10) / 10;
    const bool soundUnbroken = measured->soundShare > 0.995;
    const bool met = std::round(measured->coreFps * 10) / 10 >= goal && measured->dropped == 0 &&
                     std::round(measured->drawnFps * 10) / 10 >= goal && soundUnbroken;
    allMet = allMet && met;
    std::printf("%s (core %.4f fps, sound %d Hz):\n"
                "  core ran %.2f frames a second, window drew %.2f a second (goal %.1f, none dropped): %s\n"
                "  dropped %lld, late %lld, longest gap %.1f ms; each redraw covered %.1f %% of the window\n"
                "  sound at the sink: %.1f %% of what the frames made (%s)\n"
                "  processor: browser %.0f %%, game helper %.0f %%, X server %.0f %% of one core\n",
                console.name, rates->fps, rates->sampleRate, measured->coreFps, measured->drawnFps, goal,
                met ? "met" : "NOT met", static_cast<long long>(measured->dropped),
                static_cast<long long>(measured->late), measured->longestGapMs, measured->redrawShare * 100,
                measured->soundShare * 100, soundUnbroken ? "unbroken" : "broken", measured->browserCpu * 100,
                measured->helperCpu * 100, measured->serverCpu * 100);
  }
  XCloseDisplay(display);
  return allMet ? 0 : 1;
}
