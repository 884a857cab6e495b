/*
 * Runs jobs one at a time from a queue, starting the next only when the current one calls its
 * finished callback. A save passes through the runtime's battery read, a background write and a
 * reply that updates the flag and the count. Closing the engine and whenDone use the same queue,
 * so they wait behind earlier saves.
 */
#include "emulator/EmulatorBatterySaver.h"

#include "runtime/BackgroundWork.h"
#include "runtime/FileStorage.h"

namespace emulator {

std::shared_ptr<EmulatorBatterySaver> EmulatorBatterySaver::create(std::shared_ptr<EmulatorRuntime> runtime,
                                                                   FailureReport report) {
  return std::shared_ptr<EmulatorBatterySaver>(new EmulatorBatterySaver(std::move(runtime), std::move(report)));
}

EmulatorBatterySaver::EmulatorBatterySaver(std::shared_ptr<EmulatorRuntime> runtime, FailureReport report)
    : runtime(std::move(runtime)), report(std::move(report)) {}

void EmulatorBatterySaver::save(EmulatorSaveStore store) {
  // Each path through a job must call finished exactly once: without it the queue stalls for good,
  // and a second call would start another job too early.
  add([this, store = std::move(store)](std::function<void()> finished) {
    runtime->saveBattery([this, self = shared_from_this(), store,
                          finished](EmulatorRuntime::Result<std::optional<EmulatorBytes>> battery) {
      if (!battery) {
        report(localizedDescription(battery.error()));
        return finished();
      }
      // No battery memory ends the job without a report and without raising the count.
      if (!*battery) return finished();
      struct Outcome {
        std::expected<void, EmulatorSaveError> written;
        bool setAside = false;
      };
      const bool setAside = setAsideBeforeWrite;
      runtime::runInBackground(
          [store, payload = std::move(**battery), setAside]() -> Outcome {
            if (setAside) {
              if (const auto url = store.fileURL(std::nullopt)) {
                const auto moved = runtime::moveAsideUnreadable(*url);
                // Never write over a file that could not be moved out of the way.
                if (!moved && moved.error() != runtime::FileError::notFound)
                  return {std::unexpected(moved.error()), false};
              }
            }
            return {store.write(payload, std::nullopt), setAside};
          },
          [this, self, finished](Outcome outcome) {
            // Cleared only after a successful write. If the move works but the write fails, the
            // next save tries the move again, gets notFound, and goes on to write.
            if (outcome.setAside && outcome.written) setAsideBeforeWrite = false;
            if (outcome.written)
              ++written;
            else
              report(localizedWriteFailure(outcome.written.error()));
            finished();
          });
    });
  });
}

void EmulatorBatterySaver::closeRuntime(std::function<void()> done) {
  add([this, done = std::move(done)](std::function<void()> finished) {
    runtime->close([self = shared_from_this(), done, finished] {
      if (done) done();
      finished();
    });
  });
}

void EmulatorBatterySaver::whenDone(std::function<void()> done) {
  add([done = std::move(done)](std::function<void()> finished) {
    if (done) done();
    finished();
  });
}

void EmulatorBatterySaver::add(Job job) {
  jobs.push_back(std::move(job));
  // While a job runs, the new one just waits; the running job's finished callback reaches it
  // through runNext.
  if (!running) runNext();
}

void EmulatorBatterySaver::runNext() {
  if (jobs.empty()) return;
  running = true;
  Job job = std::move(jobs.front());
  jobs.pop_front();
  // Holds the saver until the job is over, whoever else lets go of it.
  job([self = shared_from_this()] {
    self->running = false;
    self->runNext();
  });
}

} // namespace emulator
