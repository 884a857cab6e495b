/*
 * Collects storage failures from any thread and turns them into notices for the main thread. A
 * report first updates the sets under the mutex, then logs and posts its notice to the main loop,
 * where it joins the waiting list and the signal is emitted. Beside this, stores keep a retry
 * function under their own key until a write succeeds; at quit those left are run, and what still
 * fails is returned directly instead of being queued.
 */
#include "runtime/StoreReports.h"

#include <glib.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "runtime/MainLoop.h"

namespace runtime {
namespace {

struct KeptRetry {
  // Every kind whose change waits in the kept bytes, in the order they failed.
  std::vector<StoredData> kinds;
  StoreRetry retry;
};

// The mutex guards the two sets and the retries. The waiting list and its signal have no lock:
// queueNotice() reaches them through the main loop.
struct Reports {
  std::mutex mutex;
  std::set<StoredData> failing;
  std::set<StoredData> unreadable;
  std::map<std::string, KeptRetry> retries;
  // Main thread only.
  std::vector<StoreNotice> waiting;
  sigc::signal<void()> waitingSignal;
};

// Never destroyed: stores kept in other statics (the standard user defaults,
// the store files' slots) forget or keep their retries as they go at exit.
Reports& reports() {
  static auto* shared = new Reports;
  return *shared;
}

void queueNotice(StoreNotice notice) {
  postToMainLoop([notice = std::move(notice)] {
    auto& shared = reports();
    // An equal notice still waiting is not added twice, but the signal is emitted either way. Once
    // taken, the same notice can be queued again.
    if (std::ranges::find(shared.waiting, notice) == shared.waiting.end()) shared.waiting.push_back(notice);
    shared.waitingSignal.emit();
  });
}

} // namespace

std::string_view toRaw(StoredData what) {
  switch (what) {
  case StoredData::settings: return "settings";
  case StoredData::bookmarks: return "bookmarks";
  case StoredData::history: return "history";
  case StoredData::customRules: return "customRules";
  case StoredData::userScripts: return "userScripts";
  case StoredData::sitePreferences: return "sitePreferences";
  case StoredData::bookshelf: return "bookshelf";
  case StoredData::openTabs: return "openTabs";
  case StoredData::redirectRules: return "redirectRules";
  case StoredData::savedPages: return "savedPages";
  case StoredData::openWindows: return "openWindows";
  case StoredData::downloads: return "downloads";
  }
  return "settings";
}

void reportStoreNotSaved(StoredData what, FileError why) {
  {
    std::lock_guard lock(reports().mutex);
    // A kind already in the set was told before: of three failures in a row the first gives a
    // notice, and the next one comes after reportStoreWritten() has erased the kind.
    if (!reports().failing.insert(what).second) return;
  }
  g_warning("stored data %s could not be written: %s", std::string(toRaw(what)).c_str(),
            std::string(toRaw(why)).c_str());
  queueNotice({StoreNotice::Kind::notSaved, what, why, {}});
}

void reportStoreWritten(StoredData what) {
  std::lock_guard lock(reports().mutex);
  reports().failing.erase(what);
}

bool isStoreFailing(StoredData what) {
  std::lock_guard lock(reports().mutex);
  return reports().failing.contains(what);
}

void reportStoreSetAside(StoredData what, std::filesystem::path keptAs, FileError why,
                         std::optional<std::size_t> kept) {
  g_message("stored data %s set aside as %s (%s)", std::string(toRaw(what)).c_str(), keptAs.c_str(),
            std::string(toRaw(why)).c_str());
  queueNotice({StoreNotice::Kind::setAside, what, why, std::move(keptAs), kept});
}

void reportStoreUnreadable(StoredData what, FileError why) {
  {
    std::lock_guard lock(reports().mutex);
    // Nothing takes a kind out of this set, so it is told once for the whole run.
    if (!reports().unreadable.insert(what).second) return;
  }
  g_warning("stored data %s could not be read: %s; nothing is written over it", std::string(toRaw(what)).c_str(),
            std::string(toRaw(why)).c_str());
  queueNotice({StoreNotice::Kind::unreadable, what, why, {}, {}});
}

// An emission is not repeated for later listeners: a window that connects after it has to call
// takeStoreNotices() itself to get what already waits.
sigc::signal<void()>& storeNoticesWaiting() { return reports().waitingSignal; }

std::vector<StoreNotice> takeStoreNotices() { return std::exchange(reports().waiting, {}); }

void keepStoreRetry(const std::string& key, StoredData what, StoreRetry retry) {
  std::lock_guard lock(reports().mutex);
  // One file may hold several kinds (bookmarks and history): the newest bytes
  // carry every earlier unsaved change, so each kind stays named.
  auto& kept = reports().retries[key];
  if (std::ranges::find(kept.kinds, what) == kept.kinds.end()) kept.kinds.push_back(what);
  kept.retry = std::move(retry);
}

void forgetStoreRetry(const std::string& key) {
  std::lock_guard lock(reports().mutex);
  reports().retries.erase(key);
}

std::vector<StoreNotice> retryUnsavedStores() {
  std::map<std::string, KeptRetry> kept;
  {
    std::lock_guard lock(reports().mutex);
    // Copied so that the retries run without the lock: a store calls keepStoreRetry() or
    // forgetStoreRetry() from inside its retry, which would block on this mutex. The copy also
    // keeps the running function alive when the store replaces or erases its entry.
    kept = reports().retries;
  }
  std::vector<StoreNotice> lost;
  for (const auto& [key, entry] : kept) {
    // A retry that succeeds forgets itself through its store.
    const auto failed = entry.retry();
    if (!failed) {
      forgetStoreRetry(key);
      continue;
    }
    for (const auto what : entry.kinds) {
      g_warning("stored data %s (%s) could still not be written at quit: %s", std::string(toRaw(what)).c_str(),
                key.c_str(), std::string(toRaw(*failed)).c_str());
      StoreNotice notice{StoreNotice::Kind::notKeptAtQuit, what, *failed, {}};
      // Two keys that fail for the same kind and reason give one notice; different reasons give
      // two.
      if (std::ranges::find(lost, notice) == lost.end()) lost.push_back(notice);
    }
  }
  return lost;
}

} // namespace runtime
