/*
 * Counts a sleep time down with one-second timers, each tick starting the next, until the seconds
 * reach zero; then ranOut is emitted instead of changed and no new timer starts.
 */
#include "readaloud/controller/ReaderSpeechSleepTimer.h"

#include <chrono>

namespace readaloud {
namespace {

constexpr std::chrono::minutes oneMinute{1};
constexpr std::chrono::seconds oneSecond{1};

} // namespace

ReaderSpeechSleepTimer::ReaderSpeechSleepTimer(SpeechScheduler& scheduler, sigc::signal<void()>& changed)
    : scheduler(scheduler), changed(changed) {}

void ReaderSpeechSleepTimer::set(int minutes) {
  timer.reset();
  stopAtChapterEnd = minutes == atChapterEnd;
  minutes_ = minutes;
  // 5 minutes become 300 seconds; off and atChapterEnd both leave 0 and start no timer.
  secondsLeft_ = minutes >= 1 ? static_cast<int>(std::chrono::seconds(minutes * oneMinute).count()) : 0;
  if (minutes >= 1) timer = scheduler.runAfter(oneSecond, [this] { countDown(); });
  changed.emit();
}

void ReaderSpeechSleepTimer::clear() {
  timer.reset();
  minutes_ = 0;
  secondsLeft_ = 0;
  stopAtChapterEnd = false;
}

void ReaderSpeechSleepTimer::countDown() {
  if (--secondsLeft_ <= 0) {
    ranOut.emit();
    return;
  }
  timer = scheduler.runAfter(oneSecond, [this] { countDown(); });
  changed.emit();
}

} // namespace readaloud
