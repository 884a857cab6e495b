/*
 * Builds the text lines of a download row from a record and a language tag. statusText picks by
 * status: running and paused downloads go through progressText, finished ones show a size, and the
 * others a fixed word. Sizes are optional throughout, and each missing one leads to a less
 * detailed text.
 */
#include "downloads/views/SwipeDownloadRowText.h"

#include <filesystem>
#include <system_error>

#include "downloads/views/SwipeDownloadRowRules.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"

using ostrel::BrowserDownloadRecord;
using ostrel::BrowserDownloadStatus;

namespace swipedownloadrow {

std::string sourceLine(const BrowserDownloadRecord& record, std::string_view languageTag) {
  if (record.sourceURL.isFileURL()) return AppLanguage::localizedIn(languageTag, "download.importedFile");
  return record.sourceURL.string();
}

std::string progressText(const std::string& label, bool isPaused, const BrowserDownloadRecord& record,
                         std::string_view languageTag) {
  const auto done = SwipeDownloadRowRules::byteCountText(record.bytesDownloaded);
  const auto total = SwipeDownloadRowRules::byteCountText(record.totalBytes);
  // byteCountText gives none for 0 as well, so a download that has not received a byte yet shows
  // its percentage.
  if (!done) return label + " - " + percentText(record.progress, languageTag);
  if (!total) return label + " - " + *done;
  // With 512 of 2048 bytes a paused row reads label - 512 B / 2.0 KB; a running one drops the
  // label.
  if (isPaused) return label + " - " + *done + " / " + *total;
  return *done + " / " + *total;
}

std::string statusText(const BrowserDownloadRecord& record,
                       const std::function<std::optional<std::int64_t>()>& fileSize, std::string_view languageTag) {
  auto word = [&](const char* key) { return AppLanguage::localizedIn(languageTag, key); };
  switch (record.status) {
  case BrowserDownloadStatus::downloading:
    return progressText(word("collection.downloading"), false, record, languageTag);
  case BrowserDownloadStatus::paused: return progressText(word("collection.paused"), true, record, languageTag);
  case BrowserDownloadStatus::completed: {
    // A total that is present wins even when it is 0; the size text is then none and the completed
    // word appears. An empty fileSize function is allowed.
    const auto size = record.totalBytes ? record.totalBytes : (fileSize ? fileSize() : std::nullopt);
    return SwipeDownloadRowRules::byteCountText(size).value_or(word("collection.completed"));
  }
  case BrowserDownloadStatus::failed: return word("collection.failed");
  case BrowserDownloadStatus::cancelled: return word("collection.cancelled");
  case BrowserDownloadStatus::fileRemoved: return word("collection.fileRemoved");
  }
  // Reached only by a status value that has no case above.
  return {};
}

std::optional<std::int64_t> localFileSize(const std::optional<foundation::URL>& file) {
  if (!file) return std::nullopt;
  const auto path = file->filePath();
  if (!path) return std::nullopt;
  std::error_code error;
  // The error_code overload reports a missing file through error instead of throwing.
  const auto size = std::filesystem::file_size(*path, error);
  if (error) return std::nullopt;
  return static_cast<std::int64_t>(size);
}

} // namespace swipedownloadrow
