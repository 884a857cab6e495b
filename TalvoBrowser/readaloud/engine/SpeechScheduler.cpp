/*
 * Hands delayed actions to the runtime's main loop and keeps the returned source handle inside the
 * Timer, so a pending action is tied to that object's life.
 */
#include "readaloud/engine/SpeechScheduler.h"

#include "runtime/MainLoop.h"

namespace readaloud {

namespace {

class MainLoopTimer : public SpeechScheduler::Timer {
public:
  explicit MainLoopTimer(runtime::SourceHandle handle) : handle(std::move(handle)) {}

private:
  runtime::SourceHandle handle;
};

class MainLoopSpeechScheduler : public SpeechScheduler {
public:
  std::unique_ptr<Timer> runAfter(std::chrono::milliseconds delay, std::function<void()> action) override {
    return std::make_unique<MainLoopTimer>(runtime::runAfter(delay, std::move(action)));
  }
};

} // namespace

std::shared_ptr<SpeechScheduler> mainLoopSpeechScheduler() {
  // Built on the first call; each caller shares this instance.
  static const auto shared = std::make_shared<MainLoopSpeechScheduler>();
  return shared;
}

} // namespace readaloud
