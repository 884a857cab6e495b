// Bookmarks, folders and history.
#include "workspace/WorkspaceLibrary.h"

#include "foundation/AsciiText.h"

#include <glib.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <mutex>

#include "browser-model/UnicodeText.h"
#include "library/BookmarkOrdering.h"
#include "runtime/BackgroundThreads.h"
#include "runtime/GLibOwnership.h"
#include "runtime/MainLoop.h"

namespace {

// Compares case-folded copies, so "Work" and "WORK" match. GLibText owns the strings GLib
// allocates, and a missing copy counts as no match.
bool sameTitleIgnoringCase(std::string_view a, std::string_view b) {
  const runtime::GLibText fa(g_utf8_casefold(a.data(), static_cast<gssize>(a.size())));
  const runtime::GLibText fb(g_utf8_casefold(b.data(), static_cast<gssize>(b.size())));
  return fa && fb && fa.view() == fb.view();
}

} // namespace

// The reader's result, which the main thread may also wait for.
struct WorkspaceLibrary::Loading {
  // Guards both state and pending, which the reader and the main thread share. state stays empty
  // until the reader has finished its writes, and setting it is the sign that the reader is done.
  // Both sides hold this object through a shared pointer, so the reader can go on after the window
  // is gone.
  std::mutex mutex;
  std::condition_variable done;
  std::optional<ledrum::BrowserLibraryState> state;
  // Visits made while the file is read, for the reader to apply and save:
  // they reach the file even when the window goes first.
  std::vector<PendingChange> pending;
};

// A small file, or one whose size cannot be read, is loaded at once and loading_ stays null, which
// is how the other methods know that the library is ready. A larger file is read on a thread of
// its own, and until finishLoading takes the result over, library_ does not hold the stored lists.
WorkspaceLibrary::WorkspaceLibrary(ledrum::BrowserLibraryStore store,
                                   std::shared_ptr<sorvane::WebsiteDataStorePolicy> dataStorePolicy)
    : store_(std::move(store)), dataStorePolicy_(std::move(dataStorePolicy)) {
  std::error_code error;
  const auto size = std::filesystem::file_size(store_.filePath(), error);
  if (error || size <= largestFileReadAtOnce) {
    library_ = store_.load();
    if (trimHistory(library_.history)) save(runtime::StoredData::history);
    return;
  }
  // The store is not touched on this thread until the reader is done with it.
  // A thread of its own, which quitting joins, so what it was handed is saved.
  loading_ = std::make_shared<Loading>();
  // Made here and posted to the main loop by the reader, so that library_ is filled and the
  // signals are emitted on the main thread.
  auto finish = lifetime.guard([this] { finishLoading(); });
  runtime::startBackgroundThread(
      "library-read", [store = store_, loading = loading_, finish = std::move(finish)](std::stop_token) mutable {
        auto state = store.load();
        // An oversized history is cut here, off the main loop, and written
        // back with the visits made meanwhile before the window may write.
        bool changed = trimHistory(state.history);
        std::unique_lock lock(loading->mutex);
        // pending is tested and state is set under the same lock, so a change either gets into
        // pending in time for another pass or finds state set and goes to changesWhileLoading_.
        // The lock is released for the write, so a visit recorded meanwhile does not wait for the
        // disk. A visit that arrives during the write causes one more round.
        while (changed || !loading->pending.empty()) {
          for (const auto& change : std::exchange(loading->pending, {})) apply(change, state.history);
          lock.unlock();
          (void)store.save(state, runtime::StoredData::history);
          changed = false;
          lock.lock();
        }
        loading->state = std::move(state);
        loading->done.notify_all();
        lock.unlock();
        runtime::postToMainLoop(std::move(finish));
      });
}

// Changes still in pending are left to the reader, which saves them itself. Only those in
// changesWhileLoading_ would be lost with the window, and they exist only once state is set, so
// finishLoading can take the result without waiting.
WorkspaceLibrary::~WorkspaceLibrary() {
  // Changes made after the reader was done and before the window heard of it.
  if (!loading_ || changesWhileLoading_.empty()) return;
  // The signals are emptied first, so the emits in finishLoading reach no listener while the
  // window is being torn down.
  bookmarkFoldersChanged.clear();
  bookmarksChanged.clear();
  historyChanged.clear();
  finishLoading();
}

// Blocks until the reader is done and then takes the result itself instead of waiting for the main
// loop. The call the reader posted later finds loading_ null and returns. Methods that edit
// bookmarks call this first, because finishLoading replaces library_ as a whole and would wipe out
// an earlier edit.
void WorkspaceLibrary::waitUntilLoaded() {
  if (!loading_) return;
  {
    std::unique_lock lock(loading_->mutex);
    loading_->done.wait(lock, [&] { return loading_->state.has_value(); });
  }
  finishLoading();
}

void WorkspaceLibrary::finishLoading() {
  if (!loading_) return;
  {
    // This lock must end before loading_ is reset, because the mutex lives inside the object that
    // the reset may destroy.
    std::lock_guard lock(loading_->mutex);
    if (!loading_->state) return;
    library_ = std::move(*loading_->state);
  }
  // Cleared before the signals and the save: save calls waitUntilLoaded, which would otherwise
  // come back here and take the state that has already been moved out.
  loading_.reset();
  g_debug("library read on a worker: %zu bookmarks, %zu history entries", library_.bookmarks.size(),
          library_.history.size());
  const auto changes = std::exchange(changesWhileLoading_, {});
  for (const auto& change : changes) apply(change, library_.history);
  bookmarkFoldersChanged.emit();
  bookmarksChanged.emit();
  historyChanged.emit();
  // The reader has already written the changes from pending, so only those applied here call for
  // another write.
  if (!changes.empty()) save(runtime::StoredData::history);
}

// True means the change has been queued and the caller must leave library_ alone. Before state is
// set the change goes to the reader; afterwards the reader no longer looks at pending, so it is
// kept for finishLoading.
bool WorkspaceLibrary::deferWhileLoading(PendingChange change) {
  if (!loading_) return false;
  {
    std::lock_guard lock(loading_->mutex);
    if (!loading_->state) {
      loading_->pending.push_back(std::move(change));
      return true;
    }
  }
  changesWhileLoading_.push_back(std::move(change));
  return true;
}

// Cuts from the back, where the oldest visits are, since apply puts each visit at the front. The
// result tells the caller whether the stored file is now out of date.
bool WorkspaceLibrary::trimHistory(std::vector<ostrel::BrowserHistoryEntry>& history) {
  if (history.size() <= maximumHistoryEntries) return false;
  history.erase(history.begin() + maximumHistoryEntries, history.end());
  return true;
}

// Works only on the history it is handed, so the reader can use it on its own copy. A visit to a
// known address moves that entry to the front instead of adding a second one: A, B, C becomes C,
// A, B after a visit to C. A retitle keeps the order and does nothing for an unknown address.
void WorkspaceLibrary::apply(const PendingChange& change, std::vector<ostrel::BrowserHistoryEntry>& history) {
  const auto found = std::find_if(history.begin(), history.end(), [&](const auto& e) { return e.url == change.url; });
  if (change.kind == PendingChange::Kind::retitle) {
    if (found != history.end()) found->title = change.title;
    return;
  }
  if (found != history.end()) {
    // The entry is moved out before the erase, which invalidates found.
    auto entry = std::move(*found);
    history.erase(found);
    entry.recordVisit(change.title, change.at, change.calendar);
    history.insert(history.begin(), std::move(entry));
  } else {
    ostrel::BrowserHistoryEntry entry(foundation::UUID(), change.title, change.url, 0, change.at, {});
    entry.recordVisit(change.title, change.at, change.calendar);
    history.insert(history.begin(), std::move(entry));
  }
  trimHistory(history);
}

void WorkspaceLibrary::save(runtime::StoredData changed) {
  waitUntilLoaded();
  // Runs on every visit: a copy is merged, encoded and written off the main
  // thread. A refused write is reported by the store; the lists stay in
  // memory and the next save (or the last try at quit) writes them.
  store_.saveInBackground(library_, changed);
}

// Writes on the calling thread, so the outcome is known on return: saveFailure_ is empty after a
// success, else it holds the store's reason, or ioFailure when the store gives none.
void WorkspaceLibrary::saveNow(runtime::StoredData changed) {
  waitUntilLoaded();
  saveFailure_.reset();
  if (auto saved = store_.save(library_, changed); !saved)
    saveFailure_ = store_.lastWriteFailure().value_or(runtime::FileError::ioFailure);
}

// Folders and bookmarks share one numbering within a level: bookmarks at 0 and 3 and a folder at 5
// give 6, and an empty level gives 0. excluding leaves out a bookmark that is being placed, so its
// own order does not count.
std::int64_t WorkspaceLibrary::nextBookmarkSortOrder(const std::optional<foundation::UUID>& parentID,
                                                     const std::optional<foundation::UUID>& excluding) {
  std::optional<std::int64_t> highest;
  for (const auto& b : library_.bookmarks)
    if (b.parentFolderID == parentID && (!excluding || b.id != *excluding))
      highest = std::max(highest.value_or(b.sortOrder), b.sortOrder);
  for (const auto& f : library_.bookmarkFolders)
    if (f.parentID == parentID) highest = std::max(highest.value_or(f.sortOrder), f.sortOrder);
  if (!highest) return 0;
  // Adding one to the largest value would overflow, so that case renumbers the level instead.
  if (*highest < std::numeric_limits<std::int64_t>::max()) return *highest + 1;
  return renumberLevel(parentID, excluding);
}

std::int64_t WorkspaceLibrary::renumberLevel(const std::optional<foundation::UUID>& parentID,
                                             const std::optional<foundation::UUID>& excluding) {
  // No room above the largest order: the level becomes 0, 1, 2... in the
  // order it is listed in, and the newcomer goes after it.
  struct Member {
    // Points into the library's own vectors, so sorting members leaves those vectors in place
    // while the new orders are written straight into them. Nothing may be added to or removed from
    // either vector while members is in use.
    std::int64_t* sortOrder;
    const std::string* title;
  };
  std::vector<Member> members;
  bool foldersMoved = false, bookmarksMoved = false;
  for (auto& f : library_.bookmarkFolders)
    if (f.parentID == parentID) members.push_back({&f.sortOrder, &f.title});
  for (auto& b : library_.bookmarks)
    if (b.parentFolderID == parentID && (!excluding || b.id != *excluding)) members.push_back({&b.sortOrder, &b.title});
  // Equal orders are settled by title, and the stable sort leaves folders before bookmarks when
  // the titles compare equal too. Members at 4, 9 and the maximum become 0, 1 and 2, and 3 is
  // returned for the newcomer.
  std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
    if (*a.sortOrder != *b.sortOrder) return *a.sortOrder < *b.sortOrder;
    return BookmarkOrdering::localizedStandardCompare(*a.title, *b.title) < 0;
  });
  std::int64_t next = 0;
  for (auto& member : members) *member.sortOrder = next++;
  for (const auto& f : library_.bookmarkFolders) foldersMoved = foldersMoved || f.parentID == parentID;
  for (const auto& b : library_.bookmarks) bookmarksMoved = bookmarksMoved || b.parentFolderID == parentID;
  // The neighbours' orders changed as well, so their listeners are told here; saving is left to
  // the caller.
  if (foldersMoved) bookmarkFoldersChanged.emit();
  if (bookmarksMoved) bookmarksChanged.emit();
  return next;
}

// An id that matches no folder becomes no folder, so callers place the item at the top level
// rather than under a parent that does not exist.
std::optional<foundation::UUID> WorkspaceLibrary::existingFolderID(const std::optional<foundation::UUID>& id) const {
  if (!id) return std::nullopt;
  for (const auto& f : library_.bookmarkFolders)
    if (f.id == *id) return id;
  return std::nullopt;
}

// An unknown id or a title of nothing but white space leaves the bookmark as it was, with no
// signal and no save.
void WorkspaceLibrary::updateBookmark(const foundation::UUID& id, std::string_view title,
                                      const std::optional<foundation::UUID>& folderID) {
  waitUntilLoaded();
  const auto it =
      std::find_if(library_.bookmarks.begin(), library_.bookmarks.end(), [&](const auto& b) { return b.id == id; });
  if (it == library_.bookmarks.end()) return;
  const auto trimmed = ostrel::text::trimmingWhiteSpace(title);
  if (trimmed.empty()) return;
  const auto target = existingFolderID(folderID);
  it->title = std::string(trimmed);
  // Only a move to another folder gives a new place, after the last item there; a bookmark that
  // stays keeps its order. The old parent must still be in place for this comparison, so it is
  // replaced afterwards.
  if (it->parentFolderID != target) it->sortOrder = nextBookmarkSortOrder(target, it->id);
  it->parentFolderID = target;
  // The bookmark carries its folder's title beside the id; at the top level the title stays empty.
  it->folder.clear();
  for (const auto& f : library_.bookmarkFolders)
    if (target && f.id == *target) it->folder = f.title;
  it->updatedAt = foundation::Date::now();
  bookmarksChanged.emit();
  save();
}

// Asking for a title that already exists in the same parent, whatever its letter case, returns
// that folder's id and saves nothing. The same title under another parent makes a new folder.
std::optional<foundation::UUID>
WorkspaceLibrary::createBookmarkFolder(std::string_view title, const std::optional<foundation::UUID>& parentID) {
  waitUntilLoaded();
  const auto trimmed = ostrel::text::trimmingWhiteSpace(title);
  if (trimmed.empty()) return std::nullopt;
  const auto parent = existingFolderID(parentID);
  for (const auto& f : library_.bookmarkFolders)
    if (f.parentID == parent && sameTitleIgnoringCase(f.title, trimmed)) return f.id;
  const auto now = foundation::Date::now();
  ostrel::BrowserBookmarkFolder folder(foundation::UUID(), std::string(trimmed), parent,
                                       nextBookmarkSortOrder(parent, std::nullopt), now, now);
  const auto id = folder.id;
  library_.bookmarkFolders.push_back(std::move(folder));
  bookmarkFoldersChanged.emit();
  save();
  return id;
}

void WorkspaceLibrary::deleteBookmark(const foundation::UUID& id) {
  waitUntilLoaded();
  std::erase_if(library_.bookmarks, [&](const auto& b) { return b.id == id; });
  bookmarksChanged.emit();
  save();
}

void WorkspaceLibrary::deleteBookmarkFolder(const foundation::UUID& id) {
  waitUntilLoaded();
  // Asked before the deletion, because deleteFolder is handed the bookmarks too and may change
  // which folder they name.
  const bool holdsBookmarks = std::any_of(library_.bookmarks.begin(), library_.bookmarks.end(),
                                          [&](const auto& b) { return b.parentFolderID == id; });
  if (!BookmarkOrdering::deleteFolder(id, library_.bookmarkFolders, library_.bookmarks, foundation::Date::now()))
    return;
  bookmarkFoldersChanged.emit();
  if (holdsBookmarks) bookmarksChanged.emit();
  save();
}

// An address is bookmarked once: doing it again renews the title and the date and keeps the
// bookmark's folder and place. saveNow is used so that saveFailure_ tells the result as soon as
// this returns.
std::optional<ostrel::BrowserBookmark> WorkspaceLibrary::bookmarkTab(const ostrel::BrowserTab& tab) {
  waitUntilLoaded();
  if (!tab.url) return std::nullopt;
  const auto now = foundation::Date::now();
  const auto it = std::find_if(library_.bookmarks.begin(), library_.bookmarks.end(),
                               [&](const auto& b) { return b.url == *tab.url; });
  if (it != library_.bookmarks.end()) {
    it->title = tab.title;
    it->updatedAt = now;
    // Copied before the signal, since a listener that changes the bookmarks could invalidate the
    // iterator.
    auto result = *it;
    bookmarksChanged.emit();
    saveNow(runtime::StoredData::bookmarks);
    return result;
  }
  ostrel::BrowserBookmark bookmark(foundation::UUID(), tab.title, *tab.url, "", std::nullopt,
                                   nextBookmarkSortOrder(std::nullopt, std::nullopt), now, now);
  library_.bookmarks.insert(library_.bookmarks.begin(), bookmark);
  bookmarksChanged.emit();
  saveNow(runtime::StoredData::bookmarks);
  return bookmark;
}

void WorkspaceLibrary::deleteHistoryEntry(const foundation::UUID& id) {
  waitUntilLoaded();
  std::erase_if(library_.history, [&](const auto& e) { return e.id == id; });
  historyChanged.emit();
  save(runtime::StoredData::history);
}

void WorkspaceLibrary::clearAllHistory() {
  library_.history.clear();
  historyChanged.emit();
  save(runtime::StoredData::history);
}

void WorkspaceLibrary::clearHistory(BrowserHistoryClearRange range) {
  waitUntilLoaded();
  const auto seconds = interval(range);
  if (!seconds) {
    clearAllHistory();
    return;
  }
  // An entry goes by its last visit alone. With an interval of 3600 seconds at 12:00 the cutoff is
  // 11:00: an entry last visited at 11:30 is removed whole, earlier visits included, and one from
  // 10:50 stays.
  const auto cutoff = foundation::Date::now().addingTimeInterval(-*seconds);
  std::erase_if(library_.history, [&](const auto& e) { return e.lastVisitedAt >= cutoff; });
  historyChanged.emit();
  save(runtime::StoredData::history);
}

void WorkspaceLibrary::clearHistory(const std::optional<std::string>& host) {
  waitUntilLoaded();
  if (!host) {
    clearAllHistory();
    return;
  }
  // Host names have no letter case; typed URLs keep theirs.
  const auto wanted = foundation::asciiLowercased(*host);
  // The dot keeps the match to whole name parts: for b.test, a.b.test is removed too, but ab.test
  // stays. Entries without a host are kept.
  std::erase_if(library_.history, [&](const auto& e) {
    const auto entryHost = e.url.lowercasedHost();
    if (!entryHost) return false;
    return *entryHost == wanted || entryHost->ends_with("." + wanted);
  });
  historyChanged.emit();
  save(runtime::StoredData::history);
}

// Does not use the lists, so it need not wait for the file to be read. Both kinds can be joined in
// one selection, and the completion is handed on to the policy.
void WorkspaceLibrary::clearWebsiteData(const std::optional<std::string>& host, bool cache, bool siteData,
                                        sorvane::WebsiteDataClearCompletion completion) {
  sorvane::StandardWebsiteDataSelection selection;
  if (cache) selection = selection.unionWith(sorvane::StandardWebsiteDataSelection::cache);
  if (siteData) selection = selection.unionWith(sorvane::StandardWebsiteDataSelection::siteData);
  dataStorePolicy_->clearStandardData(host, selection, std::move(completion));
}

void WorkspaceLibrary::recordVisit(const std::string& title, const foundation::URL& url) {
  // The time is taken before the visit may be queued, so one applied after a long read still
  // carries the moment it was made.
  PendingChange visit{PendingChange::Kind::visit, title, url, foundation::Date::now(), foundation::Calendar::current()};
  // Pages load while a large file is read: the visit goes in once it is.
  if (deferWhileLoading(visit)) return;
  apply(visit, library_.history);
  historyChanged.emit();
  save(runtime::StoredData::history);
}

void WorkspaceLibrary::retitleHistoryEntry(const foundation::URL& url, const std::string& title) {
  if (deferWhileLoading(
          {PendingChange::Kind::retitle, title, url, foundation::Date::now(), foundation::Calendar::current()}))
    return;
  const auto entry =
      std::find_if(library_.history.begin(), library_.history.end(), [&](const auto& e) { return e.url == url; });
  // An unknown address or an unchanged title ends here, which spares the listeners a signal and
  // the disk a write.
  if (entry == library_.history.end() || entry->title == title) return;
  entry->title = title;
  historyChanged.emit();
  save(runtime::StoredData::history);
}
