/*
 * Gives tests a clock they move by hand. runAfter queues an action at the current time plus its
 * delay, and advance walks the queue up to its target time. The queue shares ownership of an entry
 * while the returned timer holds a weak reference, so destroying the timer marks the entry
 * cancelled, and the next sweep in advance or pendingCount removes it.
 */
#pragma once
// A scheduler whose clock moves only when the test advances it.
#include "readaloud/engine/SpeechScheduler.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace readaloudtest {

class ManualSpeechScheduler : public readaloud::SpeechScheduler {
public:
  std::unique_ptr<Timer> runAfter(std::chrono::milliseconds delay, std::function<void()> action) override {
    auto entry = std::make_shared<Entry>(Entry{now + delay, ++sequence, std::move(action), false});
    entries.push_back(entry);
    return std::make_unique<EntryTimer>(entry);
  }

  // Runs every action that falls due on the way, in time order.
  void advance(std::chrono::milliseconds by) {
    const auto target = now + by;
    for (;;) {
      // Swept on each pass, because the action just run may have cancelled or added others.
      std::erase_if(entries, [](const auto& entry) { return entry->cancelled; });
      auto next = std::min_element(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
      });
      if (next == entries.end() || (*next)->due > target) break;
      // The copy keeps the entry alive past the erase, which comes first so that the action may
      // itself call runAfter and change the vector.
      auto entry = *next;
      entries.erase(next);
      now = entry->due;
      entry->cancelled = true;
      entry->action();
    }
    now = target;
  }

  std::size_t pendingCount() {
    std::erase_if(entries, [](const auto& entry) { return entry->cancelled; });
    return entries.size();
  }

private:
  struct Entry {
    std::chrono::milliseconds due;
    std::uint64_t sequence;
    std::function<void()> action;
    bool cancelled;
  };
  class EntryTimer : public Timer {
  public:
    explicit EntryTimer(std::weak_ptr<Entry> entry) : entry(std::move(entry)) {}
    ~EntryTimer() override {
      if (auto alive = entry.lock()) alive->cancelled = true;
    }

  private:
    std::weak_ptr<Entry> entry;
  };

  std::chrono::milliseconds now{0};
  std::uint64_t sequence = 0;
  std::vector<std::shared_ptr<Entry>> entries;
};

} // namespace readaloudtest
