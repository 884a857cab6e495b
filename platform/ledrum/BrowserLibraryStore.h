#pragma once
// Bookmarks, bookmark folders and history on disk: Library/library-v1.json in
// the application's data folder.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "browser-model/BrowserBookmark.h"
#include "browser-model/BrowserHistoryEntry.h"
#include "ledrum/StoreError.h"
#include "runtime/StoreReports.h"

namespace ledrum {

struct BrowserLibraryState {
  std::vector<ostrel::BrowserBookmark> bookmarks;
  std::vector<ostrel::BrowserBookmarkFolder> bookmarkFolders;
  std::vector<ostrel::BrowserHistoryEntry> history;

  bool operator==(const BrowserLibraryState&) const = default;
};

namespace detail {
template <class Traits>
class StoreFile;
struct LibraryTraits;
} // namespace detail

// A value: copies share one view of the file. Each window makes its own, and
// a save keeps what other windows saved since this one loaded.
class BrowserLibraryStore {
public:
  static constexpr const char* folderName = "Library";
  static constexpr const char* fileName = "library-v1.json";

  // The folder holding the file; none: the application's data folder / "Library".
  explicit BrowserLibraryStore(std::optional<std::filesystem::path> location = std::nullopt);

  // Never fails; an empty or missing store gives three empty lists.
  BrowserLibraryState load() const;
  // `changed` names what changed, for the notice when the system refuses the
  // write; the refused state is written at the next save or at quit.
  std::expected<void, StoreError> save(const BrowserLibraryState& state,
                                       runtime::StoredData changed = runtime::StoredData::bookmarks) const;
  // The same save, merge and encoding included, on a worker thread, of a
  // copy of the state: the caller goes on at once. Saves that come faster
  // than the worker coalesce and the newest wins; a refused one is told
  // through runtime::StoreReports, naming every kind it carried. Every store
  // value of the file in this process sees the new content as soon as it reads.
  void saveInBackground(const BrowserLibraryState& state,
                        runtime::StoredData changed = runtime::StoredData::bookmarks) const;
  // Waits until background saves of this file are on disk.
  void flush() const;

  std::filesystem::path filePath() const;
  // The damaged file this store value found and set aside, if any.
  std::optional<StoreIssue> lastIssue() const;
  // Why the last save() failed to write, if it did.
  std::optional<runtime::FileError> lastWriteFailure() const;

private:
  std::shared_ptr<detail::StoreFile<detail::LibraryTraits>> file;
};

} // namespace ledrum
