// Runs one emulator session headless from a script and prints what it did.
//   emulator-session-probe [--paced] [-emulator-validation] <rom|--test-rom nes|gb|gbc|gba> "<script>"
// The script is a list of "<tick> <command> [argument]" separated by ";" or ",",
// run when the session's frame loop reaches that tick (held ticks count too):
//   mask <n>                 the desktop key mask
//   press <button>, release <button>   an on-screen controller transition (a, b, up, start, ...)
//   blur, focus, pause       window focus and the pause button (pause toggles)
//   slot <n>, save, load     choose a slot, save or load it
//   mute                     the sound button
//   stop                     ends the session; the probe exits once the last save is written
// Without --paced ticks run back to back; with it at the core's own rate.
// -emulator-validation is the program's own flag: the report goes to the caches folder.
#include "TestRoms.h"

#include "emulator/EmulatorSessionModel.h"
#include "emulator/EmulatorValidationMode.h"
#include "emulator/EmulatorValidationReport.h"
#include "runtime/FileStorage.h"
#include "runtime/MainLoop.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace emulator;

namespace {

struct Step {
  long tick = 0;
  std::string command;
  std::string argument;
};

std::vector<Step> parseScript(std::string script) {
  std::replace(script.begin(), script.end(), ',', ';');
  std::vector<Step> steps;
  std::stringstream lines(script);
  std::string line;
  while (std::getline(lines, line, ';')) {
    std::stringstream words(line);
    Step step;
    if (words >> step.tick >> step.command) {
      words >> step.argument;
      steps.push_back(step);
    }
  }
  return steps;
}

std::optional<ControllerConsoleButton> buttonNamed(const std::string& name) { return consoleButtonFromRaw(name); }

// Counts ticks and hands each to the script before the session sees it. Ticks
// while a slot operation runs are not counted: a script step after a save
// comes after the save has finished.
class ScriptedScheduler final : public EmulatorTickScheduler {
public:
  ScriptedScheduler(std::unique_ptr<EmulatorTickScheduler> paced, std::function<bool()> counts,
                    std::function<void(long)> beforeTick)
      : paced(std::move(paced)), counts(std::move(counts)), beforeTick(std::move(beforeTick)) {}
  double now() const override { return paced ? paced->now() : double(g_get_monotonic_time()) / 1e6; }
  void scheduleAt(double deadline, std::function<void()> tick) override {
    auto wrapped = [this, tick = std::move(tick)] {
      if (counts()) beforeTick(++ticks);
      tick();
    };
    if (paced)
      paced->scheduleAt(deadline, std::move(wrapped));
    else
      pending = runtime::runWhenIdle(std::move(wrapped));
  }
  void cancel() override {
    if (paced) paced->cancel();
    pending.cancel();
  }

private:
  std::unique_ptr<EmulatorTickScheduler> paced;
  std::function<bool()> counts;
  std::function<void(long)> beforeTick;
  runtime::SourceHandle pending;
  long ticks = 0;
};

std::optional<std::string> testRom(const std::string& console) {
  if (console == "nes") return testroms::nesRom();
  if (console == "gb") return testroms::gameBoyRom();
  if (console == "gbc") return testroms::gameBoyRom({.colorFlag = 0x80});
  if (console == "gba") return testroms::gameBoyAdvanceRom();
  return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
  EmulatorValidationMode::takeLaunchArgument(argc, argv);
  bool paced = false;
  if (argc > 1 && std::string(argv[1]) == "--paced") {
    paced = true;
    --argc;
    ++argv;
  }
  std::string path;
  std::string script;
  if (argc == 4 && std::string(argv[1]) == "--test-rom") {
    const auto rom = testRom(argv[2]);
    if (!rom) {
      std::fprintf(stderr, "unknown console: %s\n", argv[2]);
      return 2;
    }
    gchar* folder = g_dir_make_tmp("talvo-probe-XXXXXX", nullptr);
    path = std::string(folder) + "/test." + argv[2];
    g_free(folder);
    if (!runtime::writeFileAtomically(path, *rom)) return 1;
    script = argv[3];
  } else if (argc == 3) {
    gchar* absolute = g_canonicalize_filename(argv[1], nullptr);
    path = absolute;
    g_free(absolute);
    script = argv[2];
  } else {
    std::fprintf(
        stderr,
        "usage: emulator-session-probe [--paced] [-emulator-validation] <rom|--test-rom <console>> \"<script>\"\n");
    return 2;
  }
  const auto game = EmulatorGame::make(foundation::URL::fileURL(path), std::filesystem::path(path).filename().string());
  if (!game) {
    std::fprintf(stderr, "the file name names no console (.nes, .gb, .gbc, .gba)\n");
    return 2;
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::vector<Step> steps = parseScript(script);
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.tick < b.tick; });
  // Every run ends with a stop, so the last battery save is written and the probe exits.
  if (std::none_of(steps.begin(), steps.end(), [](const Step& step) { return step.command == "stop"; }))
    steps.push_back({steps.empty() ? 1 : steps.back().tick + 1, "stop", ""});
  std::size_t nextStep = 0;
  EmulatorSessionModel* session = nullptr;
  runtime::SourceHandle exitWatch;
  std::vector<std::string> errors;

  const auto runStep = [&](const Step& step) {
    std::printf("tick %ld: %s %s (frames %lld)\n", step.tick, step.command.c_str(), step.argument.c_str(),
                static_cast<long long>(session->counters().frames()));
    using Kind = ControllerKeyTransition::Kind;
    if (step.command == "mask") {
      session->input().setDesktopInputMask(static_cast<std::uint32_t>(std::strtoul(step.argument.c_str(), nullptr, 0)));
    } else if (step.command == "press" || step.command == "release") {
      const auto button = buttonNamed(step.argument);
      if (!button) return std::fprintf(stderr, "no console button %s\n", step.argument.c_str()), void();
      const ControllerKey key = ControllerKey::console(*button);
      ControllerKeyTransition transition;
      transition.kind = step.command == "press" ? Kind::down : Kind::up;
      transition.code = key.code;
      transition.key = key.key;
      session->input().applyControllerTransitions({transition});
    } else if (step.command == "blur" || step.command == "focus") {
      session->setDesktopWindowFocused(step.command == "focus");
    } else if (step.command == "pause") {
      session->togglePause();
    } else if (step.command == "slot") {
      session->slots().select(std::strtoll(step.argument.c_str(), nullptr, 0));
    } else if (step.command == "save") {
      session->slots().saveSelected();
    } else if (step.command == "load") {
      session->slots().loadSelected();
    } else if (step.command == "mute") {
      session->toggleMute();
    } else if (step.command == "stop") {
      session->stop();
      exitWatch = runtime::runEvery(std::chrono::milliseconds(5), [&] {
        if (!session->battery().isIdle() || session->slots().isBusy()) return true;
        g_main_loop_quit(loop);
        return false;
      });
    } else {
      std::fprintf(stderr, "unknown command %s\n", step.command.c_str());
    }
  };

  EmulatorSessionModel::Options options;
  options.tickScheduler = std::make_unique<ScriptedScheduler>(
      paced ? makeMainLoopTickScheduler() : nullptr, [&] { return !session->slots().isBusy(); },
      [&](long tick) {
        while (nextStep < steps.size() && steps[nextStep].tick <= tick) runStep(steps[nextStep++]);
      });
  EmulatorSessionModel model(*game, std::move(options));
  session = &model;
  model.events().changed.connect([&] {
    if (model.error() && (errors.empty() || errors.back() != *model.error())) {
      errors.push_back(*model.error());
      std::printf("error: %s\n", model.error()->c_str());
    }
    // A load that failed ends the run: no tick will come.
    if (model.error() && !model.isReady() && !model.isStopped()) g_main_loop_quit(loop);
  });
  model.start();
  g_main_loop_run(loop);

  std::printf("console: %s\n", std::string(shortName(game->system)).c_str());
  std::printf("ready: %s\n", model.isReady() ? "yes" : "no");
  if (model.info())
    std::printf("core: %s at %.4f frames per second\n", model.info()->version.c_str(), model.info()->fps);
  std::printf("frames: %lld\n", static_cast<long long>(model.counters().frames()));
  std::printf("audible samples: %lld\n", static_cast<long long>(model.counters().audibleSamples()));
  std::printf("key downs/ups: %lld/%lld\n", static_cast<long long>(model.input().downs()),
              static_cast<long long>(model.input().ups()));
  std::printf("slots:");
  for (const auto slot : model.slots().available()) std::printf(" %lld", static_cast<long long>(slot));
  std::printf("\nbattery writes: %lld\n", static_cast<long long>(model.battery().writes()));
  if (model.store()) {
    if (const auto battery = model.store()->read(std::nullopt); battery && battery->size() >= 2)
      std::printf("battery starts: %02x %02x\n", (*battery)[0], (*battery)[1]);
  }
  const auto report = EmulatorValidationReport::fileURL(game->system);
  std::printf("validation report: %s\n", std::filesystem::exists(report) ? report.string().c_str() : "none");
  g_main_loop_unref(loop);
  return model.isReady() && model.counters().frames() > 0 ? 0 : 1;
}
