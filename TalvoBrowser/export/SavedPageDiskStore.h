#pragma once
// The file side of the saved-page store: the folder "SavedPages" with the
// index "saved-pages-v1.json" and one archive per page in "files". A plain
// value, copied freely to worker threads. Every save and delete reads the
// index as it is on disk and writes it whole, atomically.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/SavedPageRecord.h"
#include "runtime/FileStorage.h"

enum class SavedPageStoreError {
  emptyArchive, // the archive bytes to save were empty
  fileFailure,  // the system refused a read, write or move
};

std::string_view toRaw(SavedPageStoreError error);

// The index as found on disk.
struct SavedPageDiskIndex {
  std::vector<SavedPageRecord> pages; // usable entries, newest first
  bool isUnreadable = false;          // a file is there but was not accepted
  bool foundInFiles = false;          // no index named them: the pages were listed from their archives
};

struct SavedPageDiskStore {
  static constexpr const char* folderName = "SavedPages";
  static constexpr const char* indexFileName = "saved-pages-v1.json";
  static constexpr const char* filesFolderName = "files";
  static constexpr const char* parkingPrefix = ".deleting-";

  std::optional<std::filesystem::path> customDirectory; // none: "SavedPages" in the data folder
  // Writes the index; a seam so a test can make exactly this step fail.
  std::function<std::expected<void, runtime::FileError>(const std::filesystem::path&, std::string_view)> writeIndexFile =
      runtime::writeFileAtomically;

  std::filesystem::path directory() const;
  std::filesystem::path indexPath() const { return directory() / indexFileName; }
  std::filesystem::path filesDirectory() const { return directory() / filesFolderName; }

  // The list at start. An index that is not accepted is moved aside and
  // announced; its pages are listed again from their archives.
  std::vector<SavedPageRecord> loadIndex() const;
  // Without an accepted index, the pages are listed from the archives in "files".
  SavedPageDiskIndex readIndex() const;
  // Where the record's archive lies, when its name is acceptable and a file is there.
  std::optional<std::filesystem::path> archivePath(const SavedPageRecord& record) const;

  // Writes the archive and the index with the new record first; returns the
  // list as written. On failure the new archive is removed again.
  std::expected<std::vector<SavedPageRecord>, SavedPageStoreError>
  save(std::string_view archiveData, const std::string& title, const foundation::URL& sourceURL,
       foundation::Date now) const;
  // Removes the page's archive and entry; returns the list as written. An
  // unknown id changes nothing. When the index cannot be written the archive
  // goes back under its name.
  std::expected<std::vector<SavedPageRecord>, SavedPageStoreError> remove(const foundation::UUID& id) const;

  std::expected<void, SavedPageStoreError> ensureDirectories() const;

  // The trimmed title; when nothing is left, the host, else the address.
  static std::string normalizedTitle(std::string_view title, const foundation::URL& sourceURL);

private:
  std::vector<SavedPageRecord> pagesFoundInFiles() const;
  std::expected<void, SavedPageStoreError> writeIndex(const SavedPageDiskIndex& before,
                                                      const std::vector<SavedPageRecord>& pages) const;
};
