#pragma once
// The window's bookmarks, bookmark folders and history, kept in the library
// store; and clearing website data. Every change is saved off the main thread.
// A large library file is read on a worker: the window shows at once, the
// lists are empty until the file is read and then fill in (the three signals).
#include <sigc++/signal.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Sorvane/WebsiteDataStorePolicy.h"
#include "browser-model/BrowserBookmark.h"
#include "browser-model/BrowserHistoryEntry.h"
#include "browser-model/BrowserSession.h"
#include "foundation/Calendar.h"
#include "ledrum/BrowserLibraryStore.h"
#include "library/BrowserHistoryClearRange.h"
#include "runtime/LifetimeToken.h"

class WorkspaceLibrary {
public:
  static constexpr std::size_t maximumHistoryEntries = 2000;
  // A file up to this size is read before the window shows (a few milliseconds);
  // a larger one on a worker.
  static constexpr std::uintmax_t largestFileReadAtOnce = 4u * 1024 * 1024;

  WorkspaceLibrary(ledrum::BrowserLibraryStore store, std::shared_ptr<sorvane::WebsiteDataStorePolicy> dataStorePolicy);
  // Never waits for a file still being read: visits made meanwhile are the
  // reader's to apply and save, and quitting joins it.
  ~WorkspaceLibrary();
  WorkspaceLibrary(const WorkspaceLibrary&) = delete;
  WorkspaceLibrary& operator=(const WorkspaceLibrary&) = delete;

  // False while a large file is read; the lists are empty until then. Nothing
  // is written over the file before it was read: visits wait for it, and every
  // other change (a person's) waits for the read to end. A history longer than
  // maximumHistoryEntries is cut down and written back by the reader, so the
  // window never holds more.
  bool isLoaded() const { return loading_ == nullptr; }

  const ledrum::BrowserLibraryState& state() const { return library_; }
  const std::vector<ostrel::BrowserBookmark>& bookmarks() const { return library_.bookmarks; }
  const std::vector<ostrel::BrowserBookmarkFolder>& bookmarkFolders() const { return library_.bookmarkFolders; }
  const std::vector<ostrel::BrowserHistoryEntry>& history() const { return library_.history; }
  const ledrum::BrowserLibraryStore& store() const { return store_; }
  // Off the main thread; a write the system refuses is told through
  // runtime::StoreReports and the lists stay here for the next save.
  void save(runtime::StoredData changed = runtime::StoredData::bookmarks);
  // Why the last change saved before returning (a new bookmark) was not
  // written, if it was not.
  std::optional<runtime::FileError> lastSaveFailure() const { return saveFailure_; }
  // Waits until the background saves are on disk.
  void flush() { store_.flush(); }

  void updateBookmark(const foundation::UUID& id, std::string_view title,
                      const std::optional<foundation::UUID>& folderID);
  std::optional<foundation::UUID> createBookmarkFolder(std::string_view title,
                                                       const std::optional<foundation::UUID>& parentID);
  void deleteBookmark(const foundation::UUID& id);
  void deleteBookmarkFolder(const foundation::UUID& id);
  // Bookmarks the tab's address, or refreshes the bookmark it already has;
  // written before returning, so the caller can say whether it was kept.
  std::optional<ostrel::BrowserBookmark> bookmarkTab(const ostrel::BrowserTab& tab);
  void deleteHistoryEntry(const foundation::UUID& id);
  void clearHistory(BrowserHistoryClearRange range);
  void clearHistory(const std::optional<std::string>& host);
  // The completion runs once, on the main thread, with the engine's failure if any.
  void clearWebsiteData(const std::optional<std::string>& host, bool cache, bool siteData,
                        sorvane::WebsiteDataClearCompletion completion);

  // A visit of a standard tab: the entry moves to the front (the list keeps
  // maximumHistoryEntries at most).
  void recordVisit(const std::string& title, const foundation::URL& url);
  // A page's new title reaches its history entry.
  void retitleHistoryEntry(const foundation::URL& url, const std::string& title);

  sigc::signal<void()> bookmarksChanged;
  sigc::signal<void()> bookmarkFoldersChanged;
  sigc::signal<void()> historyChanged;

private:
  // The order after the level's largest; a level at the largest 64-bit value is renumbered first.
  std::int64_t nextBookmarkSortOrder(const std::optional<foundation::UUID>& parentID,
                                     const std::optional<foundation::UUID>& excluding);
  std::int64_t renumberLevel(const std::optional<foundation::UUID>& parentID,
                             const std::optional<foundation::UUID>& excluding);
  std::optional<foundation::UUID> existingFolderID(const std::optional<foundation::UUID>& id) const;
  void clearAllHistory();
  void saveNow(runtime::StoredData changed);
  struct Loading;
  // A visit or a new title that came while the file was read, applied once it is.
  struct PendingChange {
    enum class Kind { visit, retitle } kind = Kind::visit;
    std::string title;
    foundation::URL url;
    foundation::Date at;
    foundation::Calendar calendar;
  };
  static void apply(const PendingChange& change, std::vector<ostrel::BrowserHistoryEntry>& history);
  // False once the file was read; otherwise the change waits for it.
  bool deferWhileLoading(PendingChange change);
  // Keeps the newest maximumHistoryEntries; true when it cut any.
  static bool trimHistory(std::vector<ostrel::BrowserHistoryEntry>& history);
  void finishLoading();
  void waitUntilLoaded();

  ledrum::BrowserLibraryStore store_;
  std::shared_ptr<sorvane::WebsiteDataStorePolicy> dataStorePolicy_;
  // Kept as the stored value so a save copies nothing.
  ledrum::BrowserLibraryState library_;
  std::optional<runtime::FileError> saveFailure_;
  // The read under way on a worker, and the visits made meanwhile, applied after it.
  std::shared_ptr<Loading> loading_;
  std::vector<PendingChange> changesWhileLoading_;
  runtime::LifetimeToken lifetime;
};
