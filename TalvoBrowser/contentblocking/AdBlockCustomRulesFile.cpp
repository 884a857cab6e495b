#include "contentblocking/AdBlockCustomRulesFile.h"

#include <glib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "runtime/FileStorage.h"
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
  bool running = false;

  static RulesWriter& shared() {
    static RulesWriter* writer = new RulesWriter; // outlives every caller, even at exit
    return *writer;
  }

  void enqueue(const std::filesystem::path& file, std::string text) {
    std::lock_guard lock(mutex);
    waiting[file] = std::move(text);
    if (running) return;
    running = true;
    std::thread([this] { drain(); }).detach();
  }

  void drain() {
    std::unique_lock lock(mutex);
    while (!waiting.empty()) {
      auto next = waiting.extract(waiting.begin());
      writing.emplace(std::move(next.key()), std::move(next.mapped()));
      lock.unlock();
      if (!runtime::writeFileAtomically(writing->first, writing->second))
        g_warning("custom rules %s could not be written", writing->first.c_str());
      lock.lock();
      writing.reset();
    }
    running = false;
    idle.notify_all();
  }

  std::optional<std::string> pending(const std::filesystem::path& file) {
    std::lock_guard lock(mutex);
    if (const auto found = waiting.find(file); found != waiting.end()) return found->second;
    if (writing && writing->first == file) return writing->second;
    return std::nullopt;
  }

  void flush() {
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return !running; });
  }
};

} // namespace

std::filesystem::path AdBlockCustomRulesFile::beside(const runtime::UserDefaults& defaults) {
  return defaults.path().parent_path() / fileName;
}

std::optional<std::string> AdBlockCustomRulesFile::read(const std::filesystem::path& file) {
  if (auto text = RulesWriter::shared().pending(file)) return text;
  auto text = runtime::readWholeFile(file, maximumBytes);
  if (!text) return std::nullopt;
  return std::move(*text);
}

void AdBlockCustomRulesFile::write(const std::filesystem::path& file, std::string text) {
  RulesWriter::shared().enqueue(file, std::move(text));
}

void AdBlockCustomRulesFile::flush() { RulesWriter::shared().flush(); }
