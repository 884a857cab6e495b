/*
 * Runs turbo steps on the main loop: repeat starts a repeating loop source and returns a timer
 * that holds nothing but that source's handle, so the source lasts as long as the caller keeps the
 * timer.
 */
#include "virtualcontroller/VirtualControllerTurboScheduler.h"

#include "runtime/MainLoop.h"

namespace {

class MainLoopTurboTimer final : public VirtualControllerTurboTimer {
public:
  explicit MainLoopTurboTimer(runtime::SourceHandle source) : source(std::move(source)) {}

private:
  runtime::SourceHandle source;
};

class MainLoopTurboScheduler final : public VirtualControllerTurboScheduler {
public:
  std::unique_ptr<VirtualControllerTurboTimer> repeat(std::chrono::nanoseconds interval,
                                                      std::function<bool()> step) override {
    // The cast drops fractions, so 16,666,666 ns becomes 16 ms; an interval under 1 ms would
    // become 0 and is raised to 1.
    const auto milliseconds = std::max(std::chrono::milliseconds(1),
                                       std::chrono::duration_cast<std::chrono::milliseconds>(interval));
    return std::make_unique<MainLoopTurboTimer>(runtime::runEvery(milliseconds, std::move(step)));
  }
};

} // namespace

std::shared_ptr<VirtualControllerTurboScheduler> VirtualControllerTurboScheduler::mainLoop() {
  static const auto scheduler = std::make_shared<MainLoopTurboScheduler>();
  return scheduler;
}
