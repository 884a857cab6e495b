#pragma once
// A read-aloud session's sleep timer: off, at the end of the chapter, or a
// number of minutes counted down second by second so the panel can show what
// is left. Main thread only.
#include "readaloud/engine/SpeechScheduler.h"

#include <sigc++/signal.h>

#include <memory>

namespace readaloud {

class ReaderSpeechSleepTimer final {
public:
  static constexpr int atChapterEnd = -1;

  ReaderSpeechSleepTimer(SpeechScheduler& scheduler, sigc::signal<void()>& changed);

  // The time ran out: reading stops.
  sigc::signal<void()> ranOut;

  int minutes() const { return minutes_; }
  // Seconds until a timed sleep timer stops reading; 0 without one.
  int secondsLeft() const { return secondsLeft_; }
  bool stopsAtChapterEnd() const { return stopAtChapterEnd; }

  // 0 off, atChapterEnd, n > 0 minutes.
  void set(int minutes);
  // A new reading starts: it is not held to the last one's chapter end.
  void forgetChapterEnd() { stopAtChapterEnd = false; }
  // Reading stopped: the timer is off, without telling.
  void clear();

private:
  void countDown();

  SpeechScheduler& scheduler;
  sigc::signal<void()>& changed;
  int minutes_ = 0;
  int secondsLeft_ = 0;
  bool stopAtChapterEnd = false;
  std::unique_ptr<SpeechScheduler::Timer> timer;
};

} // namespace readaloud
