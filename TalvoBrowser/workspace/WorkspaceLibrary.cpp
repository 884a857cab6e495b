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
#include "runtime/BackgroundWork.h"
#include "runtime/GLibOwnership.h"

namespace {

bool sameTitleIgnoringCase(std::string_view a, std::string_view b) {
  const runtime::GLibText fa(g_utf8_casefold(a.data(), static_cast<gssize>(a.size())));
  const runtime::GLibText fb(g_utf8_casefold(b.data(), static_cast<gssize>(b.size())));
  return fa && fb && fa.view() == fb.view();
}

} // namespace

// The worker's result, which the main thread may also wait for.
struct WorkspaceLibrary::Loading {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<ledrum::BrowserLibraryState> state;
};

WorkspaceLibrary::WorkspaceLibrary(ledrum::BrowserLibraryStore store,
                                   std::shared_ptr<sorvane::WebsiteDataStorePolicy> dataStorePolicy)
    : store_(std::move(store)), dataStorePolicy_(std::move(dataStorePolicy)) {
  std::error_code error;
  const auto size = std::filesystem::file_size(store_.filePath(), error);
  if (error || size <= largestFileReadAtOnce) {
    library_ = store_.load();
    return;
  }
  // The store is not touched on this thread until the worker is done with it.
  loading_ = std::make_shared<Loading>();
  runtime::runInBackground(
      [store = store_, loading = loading_] {
        auto state = store.load();
        std::lock_guard lock(loading->mutex);
        loading->state = std::move(state);
        loading->done.notify_all();
      },
      lifetime.guard([this] { finishLoading(); }));
}

WorkspaceLibrary::~WorkspaceLibrary() {
  // Visits made before the file was read still reach it; nobody listens any more.
  if (visitsWhileLoading_.empty()) return;
  bookmarkFoldersChanged.clear();
  bookmarksChanged.clear();
  historyChanged.clear();
  waitUntilLoaded();
}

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
    std::lock_guard lock(loading_->mutex);
    library_ = std::move(*loading_->state);
  }
  loading_.reset();
  g_debug("library read on a worker: %zu bookmarks, %zu history entries", library_.bookmarks.size(),
          library_.history.size());
  for (auto& visit : std::exchange(visitsWhileLoading_, {})) visit();
  bookmarkFoldersChanged.emit();
  bookmarksChanged.emit();
  historyChanged.emit();
}

void WorkspaceLibrary::save(runtime::StoredData changed) {
  waitUntilLoaded();
  // Runs on every visit: a copy is merged, encoded and written off the main
  // thread. A refused write is reported by the store; the lists stay in
  // memory and the next save (or the last try at quit) writes them.
  store_.saveInBackground(library_, changed);
}

void WorkspaceLibrary::saveNow(runtime::StoredData changed) {
  waitUntilLoaded();
  saveFailure_.reset();
  if (auto saved = store_.save(library_, changed); !saved)
    saveFailure_ = store_.lastWriteFailure().value_or(runtime::FileError::ioFailure);
}

std::int64_t WorkspaceLibrary::nextBookmarkSortOrder(const std::optional<foundation::UUID>& parentID,
                                                     const std::optional<foundation::UUID>& excluding) {
  std::optional<std::int64_t> highest;
  for (const auto& b : library_.bookmarks)
    if (b.parentFolderID == parentID && (!excluding || b.id != *excluding))
      highest = std::max(highest.value_or(b.sortOrder), b.sortOrder);
  for (const auto& f : library_.bookmarkFolders)
    if (f.parentID == parentID) highest = std::max(highest.value_or(f.sortOrder), f.sortOrder);
  if (!highest) return 0;
  if (*highest < std::numeric_limits<std::int64_t>::max()) return *highest + 1;
  return renumberLevel(parentID, excluding);
}

std::int64_t WorkspaceLibrary::renumberLevel(const std::optional<foundation::UUID>& parentID,
                                             const std::optional<foundation::UUID>& excluding) {
  // No room above the largest order: the level becomes 0, 1, 2... in the
  // order it is listed in, and the newcomer goes after it.
  struct Member {
    std::int64_t* sortOrder;
    const std::string* title;
  };
  std::vector<Member> members;
  bool foldersMoved = false, bookmarksMoved = false;
  for (auto& f : library_.bookmarkFolders)
    if (f.parentID == parentID) members.push_back({&f.sortOrder, &f.title});
  for (auto& b : library_.bookmarks)
    if (b.parentFolderID == parentID && (!excluding || b.id != *excluding)) members.push_back({&b.sortOrder, &b.title});
  std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
    if (*a.sortOrder != *b.sortOrder) return *a.sortOrder < *b.sortOrder;
    return BookmarkOrdering::localizedStandardCompare(*a.title, *b.title) < 0;
  });
  std::int64_t next = 0;
  for (auto& member : members) *member.sortOrder = next++;
  for (const auto& f : library_.bookmarkFolders) foldersMoved = foldersMoved || f.parentID == parentID;
  for (const auto& b : library_.bookmarks) bookmarksMoved = bookmarksMoved || b.parentFolderID == parentID;
  if (foldersMoved) bookmarkFoldersChanged.emit();
  if (bookmarksMoved) bookmarksChanged.emit();
  return next;
}

std::optional<foundation::UUID> WorkspaceLibrary::existingFolderID(const std::optional<foundation::UUID>& id) const {
  if (!id) return std::nullopt;
  for (const auto& f : library_.bookmarkFolders)
    if (f.id == *id) return id;
  return std::nullopt;
}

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
  if (it->parentFolderID != target) it->sortOrder = nextBookmarkSortOrder(target, it->id);
  it->parentFolderID = target;
  it->folder.clear();
  for (const auto& f : library_.bookmarkFolders)
    if (target && f.id == *target) it->folder = f.title;
  it->updatedAt = foundation::Date::now();
  bookmarksChanged.emit();
  save();
}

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
  const bool holdsBookmarks = std::any_of(library_.bookmarks.begin(), library_.bookmarks.end(),
                                          [&](const auto& b) { return b.parentFolderID == id; });
  if (!BookmarkOrdering::deleteFolder(id, library_.bookmarkFolders, library_.bookmarks, foundation::Date::now()))
    return;
  bookmarkFoldersChanged.emit();
  if (holdsBookmarks) bookmarksChanged.emit();
  save();
}

std::optional<ostrel::BrowserBookmark> WorkspaceLibrary::bookmarkTab(const ostrel::BrowserTab& tab) {
  waitUntilLoaded();
  if (!tab.url) return std::nullopt;
  const auto now = foundation::Date::now();
  const auto it = std::find_if(library_.bookmarks.begin(), library_.bookmarks.end(),
                               [&](const auto& b) { return b.url == *tab.url; });
  if (it != library_.bookmarks.end()) {
    it->title = tab.title;
    it->updatedAt = now;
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
  std::erase_if(library_.history, [&](const auto& e) {
    const auto entryHost = e.url.lowercasedHost();
    if (!entryHost) return false;
    return *entryHost == wanted || entryHost->ends_with("." + wanted);
  });
  historyChanged.emit();
  save(runtime::StoredData::history);
}

void WorkspaceLibrary::clearWebsiteData(const std::optional<std::string>& host, bool cache, bool siteData,
                                        sorvane::WebsiteDataClearCompletion completion) {
  sorvane::StandardWebsiteDataSelection selection;
  if (cache) selection = selection.unionWith(sorvane::StandardWebsiteDataSelection::cache);
  if (siteData) selection = selection.unionWith(sorvane::StandardWebsiteDataSelection::siteData);
  dataStorePolicy_->clearStandardData(host, selection, std::move(completion));
}

void WorkspaceLibrary::recordVisit(const std::string& title, const foundation::URL& url) {
  if (loading_) {
    // Pages load while a large file is read: the visit goes in once it is.
    visitsWhileLoading_.push_back([this, title, url] { recordVisit(title, url); });
    return;
  }
  const auto now = foundation::Date::now();
  const auto calendar = foundation::Calendar::current();
  auto& history = library_.history;
  const auto found = std::find_if(history.begin(), history.end(), [&](const auto& e) { return e.url == url; });
  if (found != history.end()) {
    auto entry = std::move(*found);
    history.erase(found);
    entry.recordVisit(title, now, calendar);
    history.insert(history.begin(), std::move(entry));
  } else {
    ostrel::BrowserHistoryEntry entry(foundation::UUID(), title, url, 0, now, {});
    entry.recordVisit(title, now, calendar);
    history.insert(history.begin(), std::move(entry));
  }
  if (history.size() > maximumHistoryEntries) history.erase(history.begin() + maximumHistoryEntries, history.end());
  historyChanged.emit();
  save(runtime::StoredData::history);
}

void WorkspaceLibrary::retitleHistoryEntry(const foundation::URL& url, const std::string& title) {
  if (loading_) {
    visitsWhileLoading_.push_back([this, url, title] { retitleHistoryEntry(url, title); });
    return;
  }
  const auto entry =
      std::find_if(library_.history.begin(), library_.history.end(), [&](const auto& e) { return e.url == url; });
  if (entry == library_.history.end() || entry->title == title) return;
  entry->title = title;
  historyChanged.emit();
  save(runtime::StoredData::history);
}
