#pragma once
// Bookmarks, history entries and a wait the test releases itself.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "browser-model/BrowserBookmark.h"
#include "browser-model/BrowserHistoryEntry.h"
#include "runtime/MainLoop.h"

namespace suggestiontest {

inline foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

inline ostrel::BrowserBookmark bookmark(const std::string& title, const std::string& address) {
  return ostrel::BrowserBookmark(foundation::UUID::random(), title, url(address), "", std::nullopt, 0,
                                 foundation::Date(0), foundation::Date(0));
}

inline ostrel::BrowserHistoryEntry visit(const std::string& title, const std::string& address) {
  return ostrel::BrowserHistoryEntry(foundation::UUID::random(), title, url(address), 1, foundation::Date(0), {});
}

// Collects waits instead of starting timers; fire() runs the ones still wanted.
struct ManualWaits {
  struct Pending {
    std::chrono::milliseconds delay;
    std::function<void()> callback;
  };
  std::vector<Pending> pending;

  std::function<runtime::SourceHandle(std::chrono::milliseconds, std::function<void()>)> scheduler() {
    return [this](std::chrono::milliseconds delay, std::function<void()> callback) {
      pending.push_back({delay, std::move(callback)});
      return runtime::SourceHandle();
    };
  }
  // Runs every collected wait (callbacks check themselves whether they still count).
  void fire() {
    auto due = std::move(pending);
    pending.clear();
    for (auto& wait : due) wait.callback();
  }
};

} // namespace suggestiontest
