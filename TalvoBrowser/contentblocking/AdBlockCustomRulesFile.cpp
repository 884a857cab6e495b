/*
 * Saves custom rule texts in the background while letting reads see them at once. A write puts its
 * text in a waiting map and starts a thread if none is running; the thread moves each text from
 * waiting to writing, and on failure to refused. A read looks through those three places before it
 * goes to the disk. One mutex guards them all and is released during the thread's disk writes, so
 * callers do not wait for those.
 */
#include "contentblocking/AdBlockCustomRulesFile.h"

#include <glib.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "runtime/BackgroundThreads.h"
#include "runtime/FileStorage.h"
#include "runtime/StoreReports.h"
#include "runtime/UserDefaults.h"

namespace {

// One writer for the process: a text waits per file, and a single thread
// writes them in turn.
struct RulesWriter {
  std::mutex mutex;
  std::condition_variable idle;
  std::map<std::filesystem::path, std::string> waiting;
  // The text being written now and its file, so a read still sees it.
  std::optional<std::pair<std::filesystem::path, std::string>> writing;
  // Texts the system refused: reads still see them, and the next write or
  // the last try at quit writes them.
  std::map<std::filesystem::path, std::string> refused;
  // Filled and erased together with refused, so both hold the same files.
  std::map<std::filesystem::path, runtime::FileError> refusedWhy;
  bool running = false;

  static RulesWriter& shared() {
    static RulesWriter* writer = new RulesWriter; // outlives every caller, even at exit
    return *writer;
  }

  void enqueue(const std::filesystem::path& file, std::string text) {
    std::lock_guard lock(mutex);
    // Replaces a text still waiting for this file: if saves B and C arrive while A is being
    // written, only C follows A.
    waiting[file] = std::move(text);
    if (running) return;
    // Set under the lock before the thread starts, so a second caller just leaves its text. The
    // thread clears it under the same lock once it finds nothing waiting, so no text is left
    // behind between the two.
    running = true;
    // Joined at quit with the program's other threads, its write finished.
    runtime::startBackgroundThread("rules-write", [this](std::stop_token) { drain(); });
  }

  void drain() {
    std::unique_lock lock(mutex);
    while (!waiting.empty()) {
      auto next = waiting.extract(waiting.begin());
      // Moved in the same locked stretch that took it out of waiting, so a read never finds the
      // text in neither place.
      writing.emplace(std::move(next.key()), std::move(next.mapped()));
      lock.unlock();
      // Reading writing without the lock works because this thread alone changes it; others only
      // look at it.
      const auto written = runtime::writeFileAtomically(writing->first, writing->second);
      if (!written) g_warning("custom rules %s could not be written", writing->first.c_str());
      lock.lock();
      // Gets references into writing, so the reset has to come after it.
      noteWritten(written, writing->first, writing->second);
      writing.reset();
    }
    running = false;
    idle.notify_all();
  }

  // Under the lock.
  void noteWritten(const std::expected<void, runtime::FileError>& written, const std::filesystem::path& file,
                   const std::string& text) {
    const std::string key = "custom-rules:" + file.string();
    if (written) {
      refused.erase(file);
      refusedWhy.erase(file);
      runtime::forgetStoreRetry(key);
      runtime::reportStoreWritten(runtime::StoredData::customRules);
      return;
    }
    // Kept as a copy, since the caller drops its own text right after this.
    refused[file] = text;
    refusedWhy[file] = written.error();
    runtime::reportStoreNotSaved(runtime::StoredData::customRules, written.error());
    runtime::keepStoreRetry(key, runtime::StoredData::customRules, [this, file]() -> std::optional<runtime::FileError> {
      // Comes before the lock is taken: flush locks the same mutex, which is not recursive, and
      // the running thread needs it to finish.
      flush();
      std::lock_guard lock(mutex);
      const auto found = refused.find(file);
      // A later write of this file went through meanwhile and removed the entry, so the retry
      // counts as done.
      if (found == refused.end()) return std::nullopt;
      const auto again = runtime::writeFileAtomically(file, found->second);
      if (!again) return again.error();
      refused.erase(found);
      refusedWhy.erase(file);
      runtime::reportStoreWritten(runtime::StoredData::customRules);
      return std::nullopt;
    });
  }

  std::optional<std::string> pending(const std::filesystem::path& file) {
    std::lock_guard lock(mutex);
    // Searched from newest to oldest: a waiting text is later than the one being written, and that
    // one later than a refused one.
    if (const auto found = waiting.find(file); found != waiting.end()) return found->second;
    if (writing && writing->first == file) return writing->second;
    if (const auto found = refused.find(file); found != refused.end()) return found->second;
    return std::nullopt;
  }

  void flush() {
    std::unique_lock lock(mutex);
    // Returns at once when no thread runs. A refused text does not hold it up.
    idle.wait(lock, [this] { return !running; });
  }
};

} // namespace

std::filesystem::path AdBlockCustomRulesFile::beside(const runtime::UserDefaults& defaults) {
  return defaults.path().parent_path() / fileName;
}

std::expected<std::string, runtime::FileError> AdBlockCustomRulesFile::read(const std::filesystem::path& file) {
  // The disk may still hold an older text, so it is asked last. The size limit applies to that
  // read alone.
  if (auto text = RulesWriter::shared().pending(file)) return std::move(*text);
  return runtime::readWholeFile(file, maximumBytes);
}

void AdBlockCustomRulesFile::write(const std::filesystem::path& file, std::string text) {
  RulesWriter::shared().enqueue(file, std::move(text));
}

void AdBlockCustomRulesFile::flush() { RulesWriter::shared().flush(); }

std::optional<runtime::FileError> AdBlockCustomRulesFile::refusedAfterFlush() {
  auto& writer = RulesWriter::shared();
  writer.flush();
  std::lock_guard lock(writer.mutex);
  if (writer.refusedWhy.empty()) return std::nullopt;
  // With several refused files, the error of the first in path order stands for all.
  return writer.refusedWhy.begin()->second;
}
