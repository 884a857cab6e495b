/*
 * Stores saved pages as one archive file per page plus an index that lists them. The list is not
 * cached: loading, saving and removing all start from readIndex, which scans the archive folder
 * when the index cannot be used, and changes write a whole new index through writeIndex. File
 * steps are ordered around that write so that a failed one can be undone: a new archive exists
 * before the index names it, and a removed one is parked until the index has dropped it.
 */
#include "export/SavedPageDiskStore.h"

#include <algorithm>
#include <system_error>

#include <glib.h>

#include "browser-model/UnicodeText.h"
#include "export/SavedPageArchiveHead.h"
#include "runtime/AppFolders.h"
#include "runtime/StoreReports.h"

namespace {

// An index far beyond any real list is not read into memory.
constexpr std::uintmax_t maximumIndexBytes = 256u * 1024 * 1024;

bool isRegularFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Looks at the link itself, so a dangling symbolic link still counts as something in the way.
bool somethingAt(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

} // namespace

std::string_view toRaw(SavedPageStoreError error) {
  switch (error) {
  case SavedPageStoreError::emptyArchive: return "emptyArchive";
  case SavedPageStoreError::fileFailure: return "fileFailure";
  }
  return "fileFailure";
}

std::filesystem::path SavedPageDiskStore::directory() const {
  return customDirectory ? *customDirectory : runtime::AppFolders::data() / folderName;
}

// The name may come from an index on disk, so it is checked before it is joined to a path. No
// result also means that the archive is gone.
std::optional<std::filesystem::path> SavedPageDiskStore::archivePath(const SavedPageRecord& record) const {
  if (!SavedPageRecord::isAcceptableFileName(record.localFileName)) return std::nullopt;
  auto path = filesDirectory() / record.localFileName;
  if (!isRegularFile(path)) return std::nullopt;
  return path;
}

// Moves an unreadable index aside and reports it, but writes no new one. Until a save or remove
// does, the next read finds no index and scans the folder again.
std::vector<SavedPageRecord> SavedPageDiskStore::loadIndex() const {
  auto index = readIndex();
  if (index.isUnreadable && somethingAt(indexPath())) {
    // The pages found in the folder come back in its place.
    const auto found = index.pages.size();
    if (auto kept = runtime::moveAsideUnreadable(indexPath()))
      runtime::reportStoreSetAside(runtime::StoredData::savedPages, std::move(*kept), runtime::FileError::ioFailure,
                                   found > 0 ? std::optional(found) : std::nullopt);
  }
  return std::move(index.pages);
}

std::vector<SavedPageRecord> SavedPageDiskStore::pagesFoundInFiles() const {
  std::vector<SavedPageRecord> pages;
  std::error_code error;
  // A folder that is missing or cannot be opened sets the error, so the loop does not run and the
  // list is empty.
  for (std::filesystem::directory_iterator entry(filesDirectory(), error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const auto id =
        name.ends_with(SavedPageRecord::archiveExtension)
            ? foundation::UUID::parse(name.substr(0, name.size() - SavedPageRecord::archiveExtension.size()))
            : std::nullopt;
    // The name rebuilt from the id must match exactly, so a different spelling of the same id is
    // passed over.
    if (!id || SavedPageRecord::archiveFileName(*id) != name || !isRegularFile(entry->path())) continue;
    const auto head = runtime::readFileHead(entry->path(), SavedPageArchiveHead::readBytes);
    if (!head) continue;
    auto found = SavedPageArchiveHead::read(*head);
    if (!found.address) continue;
    std::error_code timeError;
    const auto modified = std::filesystem::last_write_time(entry->path(), timeError);
    // The true saving time went with the index, so the file's modification time stands in; if that
    // fails too, the page is dated 1970.
    const double seconds =
        timeError ? 0
                  : std::chrono::duration<double>(std::chrono::file_clock::to_sys(modified).time_since_epoch()).count();
    // Braced initializers are evaluated left to right, so the title is made from the address
    // before the address is moved out.
    pages.push_back({*id, normalizedTitle(found.title, *found.address), std::move(*found.address), name,
                     wholeMilliseconds(foundation::Date(seconds))});
  }
  return pages;
}

SavedPageDiskIndex SavedPageDiskStore::readIndex() const {
  SavedPageDiskIndex index;
  const auto bytes = runtime::readWholeFile(indexPath(), maximumIndexBytes);
  std::optional<std::vector<SavedPageRecord>> decoded;
  if (bytes) decoded = SavedPageIndexDocument::decode(*bytes);
  if (decoded) {
    index.pages.reserve(decoded->size());
    for (auto& record : *decoded) {
      // Records whose archive is gone are left out here, and the next index written makes that
      // permanent.
      if (archivePath(record)) index.pages.push_back(std::move(record));
    }
  } else {
    // A missing index is the normal first start, not damage. One that was read but not decoded, or
    // that failed to read for another reason, counts as unreadable.
    index.isUnreadable = bytes || bytes.error() != runtime::FileError::notFound;
    index.pages = pagesFoundInFiles();
    index.foundInFiles = !index.pages.empty();
  }
  // Newest first. The sort is stable, so pages saved in the same millisecond keep their index
  // order, where save puts the newer one in front.
  std::stable_sort(index.pages.begin(), index.pages.end(),
                   [](const SavedPageRecord& a, const SavedPageRecord& b) { return a.savedAt > b.savedAt; });
  return index;
}

std::expected<void, SavedPageStoreError> SavedPageDiskStore::ensureDirectories() const {
  std::error_code error;
  std::filesystem::create_directories(filesDirectory(), error);
  if (error || !std::filesystem::is_directory(filesDirectory(), error))
    return std::unexpected(SavedPageStoreError::fileFailure);
  return {};
}

// Expects the index as readIndex returned it before the change, since its unreadable flag decides
// whether the file on disk is moved aside first. If that move fails, nothing is written.
std::expected<void, SavedPageStoreError>
SavedPageDiskStore::writeIndex(const SavedPageDiskIndex& before, const std::vector<SavedPageRecord>& pages) const {
  if (auto made = ensureDirectories(); !made) return made;
  // What the user had stays beside the new index, never overwritten.
  if (before.isUnreadable && somethingAt(indexPath())) {
    if (!runtime::moveAsideUnreadable(indexPath())) return std::unexpected(SavedPageStoreError::fileFailure);
    g_warning("Saved pages: an unreadable index was moved aside");
  }
  if (!writeIndexFile(indexPath(), SavedPageIndexDocument::encode(pages)))
    return std::unexpected(SavedPageStoreError::fileFailure);
  return {};
}

std::expected<std::vector<SavedPageRecord>, SavedPageStoreError>
SavedPageDiskStore::save(std::string_view archiveData, const std::string& title, const foundation::URL& sourceURL,
                         foundation::Date now) const {
  if (archiveData.empty()) return std::unexpected(SavedPageStoreError::emptyArchive);
  if (auto made = ensureDirectories(); !made) return std::unexpected(made.error());
  // Read before the new archive is written: with the index missing, the folder scan would
  // otherwise find that archive and the page would be listed twice.
  const auto before = readIndex();
  const auto id = foundation::UUID::random();
  SavedPageRecord record{id, normalizedTitle(title, sourceURL), sourceURL, SavedPageRecord::archiveFileName(id),
                         wholeMilliseconds(now)};
  const auto archive = filesDirectory() / record.localFileName;
  if (!runtime::writeFileAtomically(archive, archiveData)) return std::unexpected(SavedPageStoreError::fileFailure);
  std::vector<SavedPageRecord> pages;
  pages.reserve(before.pages.size() + 1);
  pages.push_back(std::move(record));
  pages.insert(pages.end(), before.pages.begin(), before.pages.end());
  // An archive that no index names is deleted again, or a later folder scan would bring back a
  // page whose saving was reported as failed.
  if (auto written = writeIndex(before, pages); !written) {
    std::error_code ignored;
    std::filesystem::remove(archive, ignored);
    return std::unexpected(written.error());
  }
  return pages;
}

std::expected<std::vector<SavedPageRecord>, SavedPageStoreError>
SavedPageDiskStore::remove(const foundation::UUID& id) const {
  const auto before = readIndex();
  const auto found = std::find_if(before.pages.begin(), before.pages.end(),
                                  [&](const SavedPageRecord& record) { return record.id == id; });
  // An unknown id is no error: the current list comes back and nothing on disk changes.
  if (found == before.pages.end()) return before.pages;
  std::vector<SavedPageRecord> remaining;
  remaining.reserve(before.pages.size());
  std::copy_if(before.pages.begin(), before.pages.end(), std::back_inserter(remaining),
               [&](const SavedPageRecord& record) { return record.id != id; });

  // Only names that pass the rule reach here: a crafted "../x.mhtml" is never touched.
  const auto archive = filesDirectory() / found->localFileName;
  const auto parked = directory() / (std::string(parkingPrefix) + SavedPageRecord::archiveFileName(id));
  std::error_code error;
  // The archive may have vanished since the index was read; then only the index entry is removed.
  const bool moved = somethingAt(archive);
  if (moved) {
    // A parked file left from an earlier removal of the same id is cleared first; if it cannot be,
    // the removal stops with archive and index untouched.
    if (somethingAt(parked) && !std::filesystem::remove(parked, error))
      return std::unexpected(SavedPageStoreError::fileFailure);
    std::filesystem::rename(archive, parked, error);
    if (error) return std::unexpected(SavedPageStoreError::fileFailure);
  }
  if (auto written = writeIndex(before, remaining); !written) {
    // Puts the archive back, since the index on disk may still name it.
    if (moved && somethingAt(parked)) std::filesystem::rename(parked, archive, error);
    return std::unexpected(written.error());
  }
  // The index no longer names the page, so a failure to delete the parked file does not fail the
  // removal.
  if (moved) std::filesystem::remove(parked, error);
  return remaining;
}

// A title of nothing but white space counts as none; the host takes its place, or the whole
// address when there is no host.
std::string SavedPageDiskStore::normalizedTitle(std::string_view title, const foundation::URL& sourceURL) {
  const std::string trimmed(ostrel::text::trimmingWhiteSpace(title));
  if (!trimmed.empty()) return trimmed;
  if (auto host = sourceURL.host(); host && !host->empty()) return *host;
  return sourceURL.string();
}
