#pragma once
// The download list and the downloaded files. The list is
// Downloads/downloads-v1.json in the application's data folder; the files go to
// the user's downloads folder under their own names, "name (1).ext" when the
// name is taken, so a person finds them with the desktop's file manager.
// Files of earlier versions stay where they were, Downloads/Files/<download
// id>/<file name> in the data folder. Given a location (tests), the list is
// there and the files in its "Files" folder.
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
  std::string fileName;      // shown and stored as the record's file name
  std::string localFileName; // stored as the record's localFileName
  foundation::URL fileURL;   // where the web engine writes

  bool operator==(const BrowserDownloadDestination&) const = default;
};

namespace detail {
template <class Traits>
class StoreFile;
struct DownloadListTraits;
} // namespace detail

class BrowserDownloadStore {
public:
  static constexpr const char* folderName = "Downloads";
  static constexpr const char* fileName = "downloads-v1.json";
  static constexpr const char* filesFolderName = "Files";
  // Second names, beside a running or pausing download's work file, that keep
  // its bytes (each followed by the download's id) when the engine removes its
  // own; takeKeptBytes() moves them back under the partial file's name.
  static constexpr const char* keptBytesPrefix = ".kept-";
  static constexpr const char* pausedBytesPrefix = ".paused-";
  // A whole file sent again to a continued download, beside its partial file
  // (followed by the download's id and ".part").
  static constexpr const char* resentBytesPrefix = ".resume-";
  // An unfinished download's file is its name and this suffix until it is complete.
  static constexpr const char* partialSuffix = ".part";
  // The engine's work file of a partial file, and the copy it leaves beside it.
  static constexpr const char* engineWorkSuffix = ".wkdownload";
  static constexpr const char* engineWorkBackupSuffix = "~";
  // A file name's limit on the file systems we write to, and the longest a
  // download's name may be so that every working name made from it fits
  // ("<name>.part.wkdownload~").
  static constexpr std::size_t fileNameLimitBytes = 255;
  static constexpr std::size_t maximumNameBytes = fileNameLimitBytes - std::char_traits<char>::length(partialSuffix) -
                                                  std::char_traits<char>::length(engineWorkSuffix) -
                                                  std::char_traits<char>::length(engineWorkBackupSuffix);

  explicit BrowserDownloadStore(std::optional<std::filesystem::path> location = std::nullopt);

  // The saved list in saved order; never fails.
  std::vector<ostrel::BrowserDownloadRecord> load() const;
  std::expected<void, StoreError> save(const std::vector<ostrel::BrowserDownloadRecord>& records) const;

  // Makes the files folder when it is missing.
  std::expected<void, StoreError> makeFilesFolder() const;
  // Takes a free name for a new file: creates the folder and an empty file
  // under the name, so no other download or window takes it meanwhile.
  std::expected<BrowserDownloadDestination, StoreError> claimDestination(std::string_view suggestedFileName) const;
  // Takes a free name for a new download and claims its partial file,
  // "<name>.part", which the engine writes to: the final name is given only
  // once the file is complete (completePartialFile).
  std::expected<BrowserDownloadDestination, StoreError>
  claimPartialDestination(std::string_view suggestedFileName) const;
  // Gives a complete download's partial file its final name: the wanted one,
  // numbered when another file has it by now. None for a file that has its
  // final name already.
  std::optional<BrowserDownloadDestination> completePartialFile(const ostrel::BrowserDownloadRecord& record,
                                                                const std::string& wantedFileName) const;
  // Makes the engine's work file of the record's partial file before the
  // engine opens it, with the download's second name (keptBytesPrefix): the
  // engine rewrites a file that has two names in place, so every byte it
  // writes is under the second name from the first one on, however late this
  // process hears of the file. The engine removes its own names when a
  // transfer fails, before it reports the failure. The second name, or none
  // when it could not be made.
  std::optional<std::filesystem::path> holdEngineWorkFile(const ostrel::BrowserDownloadRecord& record) const;
  // Removes the empty copy of a held work file that the engine's opening of it
  // leaves beside it.
  void removeEngineWorkBackup(const ostrel::BrowserDownloadRecord& record) const;
  // Once the engine is done with a download: removes its backup and the held
  // work file when the engine never wrote to it (it failed before opening it).
  void removeUnusedEngineFiles(const ostrel::BrowserDownloadRecord& record) const;
  // Moves the largest of the bytes kept for the download (second names, an
  // engine work file a crash left) under its partial file's name and removes
  // the rest: the partial file's size then, or none when nothing was kept.
  // Only once the engine is surely done with the download's names (a Resume):
  // it removes its own after it let go.
  std::optional<std::int64_t> takeKeptBytes(const ostrel::BrowserDownloadRecord& record) const;
  // What takeKeptBytes() would keep, leaving every file where it is.
  std::optional<std::int64_t> keptBytesSize(const ostrel::BrowserDownloadRecord& record) const;
  // Removes every kept byte of the download (second names and resent bodies).
  void removeKeptBytes(const foundation::UUID& id) const;
  // Removes the kept bytes and resent bodies of downloads not in the list.
  void removeStrayKeptBytes(const std::vector<foundation::UUID>& kept) const;
  // The record's file when the store has it.
  std::optional<foundation::URL> fileURL(const ostrel::BrowserDownloadRecord& record) const;
  // Gives the record's file the name of an older copy that has just gone, when
  // nothing else took that name meanwhile: the names to keep, or none when the
  // file keeps its own.
  std::optional<BrowserDownloadDestination> takeNameOf(const ostrel::BrowserDownloadRecord& record,
                                                       const ostrel::BrowserDownloadRecord& older) const;
  // Removes the record's file (and its folder); nothing to remove is not an error.
  std::expected<void, StoreError> removeFile(const ostrel::BrowserDownloadRecord& record) const;
  // Copies a local file in as a completed download. Safe to call off the main thread.
  std::expected<ostrel::BrowserDownloadRecord, StoreError>
  importFile(const foundation::URL& source, std::optional<std::string> suggestedFileName) const;

  // The file name a suggested name becomes: no folders, no control characters,
  // not hidden, not empty, at most 255 bytes.
  static std::string safeFileName(std::string_view suggested);
  // The name with a number before its extension: "report (2).pdf",
  // "backup (2).tar.gz"; still at most 255 bytes.
  static std::string numberedFileName(const std::string& name, int number);

  std::filesystem::path filePath() const;
  // Where new files go.
  std::filesystem::path filesFolder() const { return files; }
  // Where earlier versions kept each file in a folder of its own.
  std::filesystem::path legacyFilesFolder() const;
  std::optional<StoreIssue> lastIssue() const;

private:
  std::optional<std::filesystem::path> localPath(const std::optional<std::string>& localFileName) const;
  bool isTaken(const std::string& name) const;
  std::vector<std::filesystem::path> keptBytesFiles(const foundation::UUID& id) const;
  std::vector<std::filesystem::path> keptBytesCandidates(const ostrel::BrowserDownloadRecord& record) const;

  std::filesystem::path folder;
  std::filesystem::path files;
  std::shared_ptr<detail::StoreFile<detail::DownloadListTraits>> file;
};

} // namespace ledrum
