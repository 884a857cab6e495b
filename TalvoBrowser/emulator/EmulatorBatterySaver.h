#pragma once
// Battery saves of one session, strictly one after another in the order they
// were asked for, and the engine's closing once the last of them has written.
// The saver keeps itself (and the runtime) alive until its queue is empty, so
// a session that goes away mid-save still writes and closes. Main thread only.
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "emulator/EmulatorRuntime.h"
#include "emulator/EmulatorSaveStore.h"

namespace emulator {

class EmulatorBatterySaver : public std::enable_shared_from_this<EmulatorBatterySaver> {
public:
  // Receives the text of a failed save; the caller guards its own lifetime.
  using FailureReport = std::function<void(std::string text)>;

  static std::shared_ptr<EmulatorBatterySaver> create(std::shared_ptr<EmulatorRuntime> runtime, FailureReport report);
  EmulatorBatterySaver(const EmulatorBatterySaver&) = delete;
  EmulatorBatterySaver& operator=(const EmulatorBatterySaver&) = delete;

  // The battery file at hand did not load: the first write moves it aside
  // instead of replacing it, so an autosave never overwrites the user's progress.
  void keepExistingFileAside() { setAsideBeforeWrite = true; }
  // Reads the engine's battery memory and writes it to the store's battery
  // file, after every save asked for before. A game without battery memory writes nothing.
  void save(EmulatorSaveStore store);
  // Closes the engine after the saves asked for so far.
  void closeRuntime(std::function<void()> done = {});
  // Runs once everything asked for so far has finished.
  void whenDone(std::function<void()> done);
  bool isIdle() const { return !running && jobs.empty(); }
  // Battery files written so far.
  std::int64_t writes() const { return written; }

private:
  using Job = std::function<void(std::function<void()> finished)>;
  EmulatorBatterySaver(std::shared_ptr<EmulatorRuntime> runtime, FailureReport report);
  void add(Job job);
  void runNext();

  std::shared_ptr<EmulatorRuntime> runtime;
  FailureReport report;
  std::deque<Job> jobs;
  bool running = false;
  bool setAsideBeforeWrite = false;
  std::int64_t written = 0;
};

} // namespace emulator
