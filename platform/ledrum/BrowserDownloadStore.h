#pragma once
// The download list and the downloaded files. The list is
// Downloads/downloads-v1.json in the application's data folder; each download's
// file lives in a folder of its own, Downloads/Files/<download id>/<file name>,
// so two downloads of one name never collide and removing one never touches
// another's file.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser-model/BrowserDownloadRecord.h"
#include "foundation/URL.h"
#include "foundation/UUID.h"
#include "ledrum/StoreError.h"

namespace ledrum {

struct BrowserDownloadDestination {
  std::string fileName;       // shown and stored as the record's file name
  std::string localFileName;  // stored as the record's localFileName
  foundation::URL fileURL;    // where the web engine writes

  bool operator==(const BrowserDownloadDestination&) const = default;
};

namespace detail {
template <class Traits> class StoreFile;
struct DownloadListTraits;
} // namespace detail

class BrowserDownloadStore {
public:
  static constexpr const char* folderName = "Downloads";
  static constexpr const char* fileName = "downloads-v1.json";
  static constexpr const char* filesFolderName = "Files";

  explicit BrowserDownloadStore(std::optional<std::filesystem::path> location = std::nullopt);

  // The saved list in saved order; never fails.
  std::vector<ostrel::BrowserDownloadRecord> load() const;
  std::expected<void, StoreError> save(const std::vector<ostrel::BrowserDownloadRecord>& records) const;

  // A safe file name made from the suggested one, and a fresh folder for it.
  std::expected<BrowserDownloadDestination, StoreError> destination(const foundation::UUID& id,
                                                                    std::string_view suggestedFileName) const;
  // The record's file when the store has it.
  std::optional<foundation::URL> fileURL(const ostrel::BrowserDownloadRecord& record) const;
  // Removes the record's file (and its folder); nothing to remove is not an error.
  std::expected<void, StoreError> removeFile(const ostrel::BrowserDownloadRecord& record) const;
  // Copies a local file in as a completed download. Safe to call off the main thread.
  std::expected<ostrel::BrowserDownloadRecord, StoreError> importFile(
      const foundation::URL& source, std::optional<std::string> suggestedFileName) const;

  // The file name a suggested name becomes: no folders, no control characters,
  // not hidden, not empty, at most 255 bytes.
  static std::string safeFileName(std::string_view suggested);

  std::filesystem::path filePath() const;
  std::filesystem::path filesFolder() const;
  std::optional<StoreIssue> lastIssue() const;

private:
  std::optional<std::filesystem::path> localPath(const std::optional<std::string>& localFileName) const;

  std::filesystem::path folder;
  std::shared_ptr<detail::StoreFile<detail::DownloadListTraits>> file;
};

} // namespace ledrum
