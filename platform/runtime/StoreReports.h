#pragma once
// What the program's stores could not do, for the window to tell the person:
// a write the system refused (once per kind of data until a write of it
// succeeds again), a damaged file set aside at start, and what a last try
// at quit could still not keep. Reports come from any thread; notices wait,
// in order, on the main thread until a window takes them, so one reported
// before any window exists is still told.
#include <sigc++/signal.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/FileStorage.h"

namespace runtime {

// The kind of data a store keeps, as the notice names it.
enum class StoredData {
  settings,
  bookmarks,
  history,
  customRules,
  userScripts,
  sitePreferences,
  bookshelf,
  openTabs,
  redirectRules,
  savedPages,
  openWindows,
  downloads,
};

// For logs.
std::string_view toRaw(StoredData what);

struct StoreNotice {
  enum class Kind {
    notSaved,      // a write failed; the data stays in memory and is written at the next chance
    setAside,      // the file could not be read and was kept under keptAs
    notKeptAtQuit, // the last try before quitting failed too
    unreadable,    // the file is there but may not be read; it is left as it is and never written over
  };
  Kind kind = Kind::notSaved;
  StoredData what = StoredData::settings;
  FileError why = FileError::ioFailure; // setAside: tooLarge for a file refused for its size
  std::filesystem::path keptAs;
  // setAside: how many entries of the damaged file were read and kept.
  std::optional<std::size_t> kept = std::nullopt;

  bool operator==(const StoreNotice&) const = default;
};

// A write of `what` failed. Told once until reportStoreWritten(what).
void reportStoreNotSaved(StoredData what, FileError why);
void reportStoreWritten(StoredData what);
// A damaged file (or one too large to open: why tooLarge) was moved aside
// while reading it; `kept` entries of it could still be read.
void reportStoreSetAside(StoredData what, std::filesystem::path keptAs, FileError why = FileError::ioFailure,
                         std::optional<std::size_t> kept = std::nullopt);
// A file that is there could not be read (its permissions, another owner).
// Told once per kind; the store writes nothing over it.
void reportStoreUnreadable(StoredData what, FileError why);

// Main thread: emitted when notices wait; takeStoreNotices() empties the queue.
sigc::signal<void()>& storeNoticesWaiting();
std::vector<StoreNotice> takeStoreNotices();
// Whether a write of `what` failed and none succeeded since (any thread).
bool isStoreFailing(StoredData what);

// Unsaved data a store keeps for a last try: the function writes it again and
// gives the failure, if any. One entry per key, its function replaced on each
// failure (the kinds it carries add up) and dropped by forgetStoreRetry once
// a write succeeds (any thread).
using StoreRetry = std::function<std::optional<FileError>()>;
void keepStoreRetry(const std::string& key, StoredData what, StoreRetry retry);
void forgetStoreRetry(const std::string& key);
// Runs every kept retry (main thread, at quit); returns a notKeptAtQuit
// notice for each kind that still could not be written.
std::vector<StoreNotice> retryUnsavedStores();

} // namespace runtime
