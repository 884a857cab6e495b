#include "downloads/list/DownloadRowText.h"

#include "language/AppLanguage.h"
#include "language/ByteCountText.h"

namespace downloadrows {

using ostrel::BrowserDownloadStatus;

namespace {

constexpr std::string_view separator = " \u00B7 ";

} // namespace

bool isRetryStatus(BrowserDownloadStatus status) {
  return status == BrowserDownloadStatus::failed || status == BrowserDownloadStatus::cancelled ||
         status == BrowserDownloadStatus::fileRemoved;
}

std::string_view primaryTitleKey(BrowserDownloadStatus status) {
  return isRetryStatus(status) ? "collection.retry" : "collection.open";
}

bool isRunningStatus(BrowserDownloadStatus status) {
  return status == BrowserDownloadStatus::downloading || status == BrowserDownloadStatus::paused;
}

std::string_view statusKey(BrowserDownloadStatus status, bool fileAvailable) {
  switch (status) {
  case BrowserDownloadStatus::downloading: return "collection.downloading";
  case BrowserDownloadStatus::paused: return "collection.paused";
  case BrowserDownloadStatus::completed: return fileAvailable ? "collection.completed" : "collection.fileRemoved";
  case BrowserDownloadStatus::failed: return "collection.failed";
  case BrowserDownloadStatus::cancelled: return "collection.cancelled";
  case BrowserDownloadStatus::fileRemoved: return "collection.fileRemoved";
  }
  return "collection.failed";
}

std::optional<std::int64_t> statusByteCount(const ostrel::BrowserDownloadRecord& record) {
  return record.status == BrowserDownloadStatus::completed ? record.totalBytes : record.bytesDownloaded;
}

std::string statusText(const ostrel::BrowserDownloadRecord& record, bool fileAvailable, std::string_view languageTag) {
  std::string text = AppLanguage::localizedIn(languageTag, statusKey(record.status, fileAvailable));
  if (const auto count = statusByteCount(record); count && *count >= 0) {
    text += separator;
    text += byteCountText(static_cast<std::uint64_t>(*count), languageTag);
  }
  // Why it stopped, on a line of its own.
  if (record.status == BrowserDownloadStatus::failed && record.errorDescription && !record.errorDescription->empty()) {
    text += "\n";
    text += *record.errorDescription;
  }
  return text;
}

std::string sourceLabel(const ostrel::BrowserDownloadRecord& record, std::string_view languageTag) {
  if (record.sourceURL.isFileURL()) return AppLanguage::localizedIn(languageTag, "download.importedFile");
  if (auto host = record.sourceURL.host(); host && !host->empty()) return *host;
  return record.sourceURL.string();
}

bool canPerformPrimaryAction(const ostrel::BrowserDownloadRecord& record, bool fileAvailable) {
  if (isRetryStatus(record.status)) return !record.sourceURL.isFileURL();
  if (record.status == BrowserDownloadStatus::completed) return fileAvailable;
  return false;
}

bool canShare(const ostrel::BrowserDownloadRecord& record, bool fileAvailable) {
  return record.status == BrowserDownloadStatus::completed && fileAvailable;
}

std::string_view deleteTitleKey(BrowserDownloadStatus status) {
  return status == BrowserDownloadStatus::completed ? "collection.deleteFileTitle" : "collection.deleteRecordTitle";
}

} // namespace downloadrows
