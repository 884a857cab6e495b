/*
 * Saves and loads bookmarks, bookmark folders and history as one JSON document. The store's
 * methods pass their work to a shared detail::StoreFile, and LibraryTraits gives that class the
 * library's own rules for decoding, encoding and merging. Copies of the store share the same
 * StoreFile. A caller of save() also says which kind of data changed.
 */
#include "ledrum/BrowserLibraryStore.h"

#include "ledrum/LibraryDocumentWriter.h"
#include "ledrum/ListMerge.h"
#include "ledrum/StoreFile.h"
#include "runtime/AppFolders.h"

namespace ledrum {
namespace detail {

struct LibraryTraits {
  using Value = BrowserLibraryState;

  static Value empty() { return {}; }

  // A wrong time, count, order or title costs an entry only that field; its
  // identity and address have no default.
  static Value decode(const foundation::Json& document, std::string& problem) {
    const double now = foundation::Date::now().timeIntervalSince1970();
    // Both kinds of entry start from these defaults. They are copied before each adds its own
    // parent field, so a folder's "parentID" does not end up among a bookmark's defaults. The time
    // is read once, so entries repaired in the same load get the same one.
    const foundation::Json dated = {{"createdAt", now}, {"updatedAt", now}, {"sortOrder", 0}, {"title", ""}};
    auto folder = dated;
    folder["parentID"] = nullptr;
    auto bookmark = dated;
    bookmark["folder"] = "";
    bookmark["parentFolderID"] = nullptr;
    const foundation::Json visit = {
        {"lastVisitedAt", now}, {"visitCount", 0}, {"dailyVisits", foundation::Json::object()}, {"title", ""}};
    Value value;
    // The three lists report into the same problem text.
    value.bookmarks = decodeList<ostrel::BrowserBookmark>(document, "bookmarks", problem, bookmark);
    value.bookmarkFolders = decodeList<ostrel::BrowserBookmarkFolder>(document, "bookmarkFolders", problem, folder);
    value.history = decodeList<ostrel::BrowserHistoryEntry>(document, "history", problem, visit);
    return value;
  }

  // Counts across the three lists: 3 bookmarks, 1 folder and 10 visited pages make 14.
  static std::size_t entryCount(const Value& value) {
    return value.bookmarks.size() + value.bookmarkFolders.size() + value.history.size();
  }

  static std::expected<foundation::Json, std::string> encode(const Value& value) { return libraryDocument(value); }

  static std::expected<std::string, std::string> encodeText(const Value& value) { return libraryDocumentText(value); }

  // Each list is merged on its own, so an id is matched only against entries of the same kind.
  static Value merge(const Value& base, const Value& ours, const Value& theirs) {
    const auto byID = [](const auto& item) { return item.id; };
    Value value;
    value.bookmarks = mergeByIdentity(base.bookmarks, ours.bookmarks, theirs.bookmarks, byID);
    value.bookmarkFolders = mergeByIdentity(base.bookmarkFolders, ours.bookmarkFolders, theirs.bookmarkFolders, byID);
    value.history = mergeByIdentity(base.history, ours.history, theirs.history, byID);
    return value;
  }
};

} // namespace detail

BrowserLibraryStore::BrowserLibraryStore(std::optional<std::filesystem::path> location)
    : file(std::make_shared<detail::StoreFile<detail::LibraryTraits>>(
          location.value_or(runtime::AppFolders::data() / folderName) / fileName, runtime::StoredData::bookmarks)) {}

BrowserLibraryState BrowserLibraryStore::load() const { return file->load(); }

std::expected<void, StoreError> BrowserLibraryStore::save(const BrowserLibraryState& state,
                                                          runtime::StoredData changed) const {
  return file->save(state, changed);
}

void BrowserLibraryStore::saveInBackground(const BrowserLibraryState& state, runtime::StoredData changed) const {
  // Takes a snapshot of the state now, so the caller may go on changing its own copy while the
  // write is pending.
  file->saveInBackground(std::make_shared<const BrowserLibraryState>(state), changed);
}

std::optional<runtime::FileError> BrowserLibraryStore::lastWriteFailure() const { return file->lastWriteFailure(); }

void BrowserLibraryStore::flush() const { file->flush(); }

std::filesystem::path BrowserLibraryStore::filePath() const { return file->path(); }

std::optional<StoreIssue> BrowserLibraryStore::lastIssue() const { return file->lastIssue(); }

} // namespace ledrum
