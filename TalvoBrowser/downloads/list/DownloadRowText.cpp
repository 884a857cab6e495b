/*
 * Turns one download record into the words and permissions of its list row. statusText joins the
 * word picked by statusKey, the count picked by statusByteCount, a remaining time handed in by the
 * caller and, for a failed record, the reason found by failureText. The title and
 * canPerformPrimaryAction both split on isRetryStatus, so the label and what the button may do
 * agree. Nothing here keeps state: functions that take a language tag return finished text, while
 * those ending in Key return a key still to be translated.
 */
#include "downloads/list/DownloadRowText.h"

#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "language/CountMessage.h"

#include <algorithm>
#include <utility>

namespace downloadrows {

using ostrel::BrowserDownloadStatus;

namespace {

constexpr std::string_view separator = " \u00B7 ";

// The words of each reason code a failed record keeps (the raw values of PartialDownloadResumeError).
constexpr std::pair<std::string_view, std::string_view> failureReasonKeys[] = {
    {"incompleteDownload", "download.resume.incompleteDownload"},
    {"invalidResponse", "download.resume.invalidResponse"},
    {"missingPartialFile", "download.resume.missingPartialFile"},
    {"cannotConnect", "download.resume.cannotConnect"},
    {"timedOut", "download.resume.timedOut"},
    {"connectionLost", "download.resume.connectionLost"},
    {"diskFull", "download.resume.diskFull"},
    {"fileWriteFailed", "download.resume.fileWriteFailed"},
    {"destinationUnavailable", "download.destinationUnavailable"},
};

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
  // The stored status may still say completed after the file has gone, so the row reads as removed
  // as soon as the caller finds no file.
  case BrowserDownloadStatus::completed: return fileAvailable ? "collection.completed" : "collection.fileRemoved";
  case BrowserDownloadStatus::failed: return "collection.failed";
  case BrowserDownloadStatus::cancelled: return "collection.cancelled";
  case BrowserDownloadStatus::fileRemoved: return "collection.fileRemoved";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new status is not handled.
  return "collection.failed";
}

std::optional<std::int64_t> statusByteCount(const ostrel::BrowserDownloadRecord& record) {
  // A completed record ignores bytesDownloaded: without a total its row shows no size at all.
  return record.status == BrowserDownloadStatus::completed ? record.totalBytes : record.bytesDownloaded;
}

std::string timeLeftText(std::int64_t seconds, std::string_view languageTag) {
  constexpr std::int64_t minute = 60;
  constexpr std::int64_t hour = 60 * minute;
  // Zero and negative values are raised to 1, so a download about to end reads as one second left.
  if (seconds < minute)
    return localizedCountIn(languageTag, "collection.secondsLeft", std::max<std::int64_t>(seconds, 1));
  // The border is 5400 seconds. Minutes round up: 61 gives (61 + 59) / 60 = 2, and 5399 still
  // gives 90.
  if (seconds < hour + hour / 2)
    return localizedCountIn(languageTag, "collection.minutesLeft", (seconds + minute - 1) / minute);
  // Hours round to the nearest: 5400 gives (5400 + 1800) / 3600 = 2, and 9000 gives 3.
  return localizedCountIn(languageTag, "collection.hoursLeft", (seconds + hour / 2) / hour);
}

std::string statusText(const ostrel::BrowserDownloadRecord& record, bool fileAvailable, std::string_view languageTag,
                       std::optional<std::int64_t> secondsLeft) {
  std::string text = AppLanguage::localizedIn(languageTag, statusKey(record.status, fileAvailable));
  // A negative count is left out of the line, which also keeps it away from the unsigned cast
  // below.
  if (const auto count = statusByteCount(record); count && *count >= 0) {
    text += separator;
    const std::string size = byteCountText(static_cast<std::uint64_t>(*count), languageTag);
    const auto total = record.totalBytes;
    // The total must exceed the count: at 5 of 5 bytes, or with a total smaller than what arrived,
    // the size stands alone.
    if (isRunningStatus(record.status) && total && *total > *count) {
      text += AppLanguage::localizedIn(languageTag, "collection.bytesOfTotal", size,
                                       byteCountText(static_cast<std::uint64_t>(*total), languageTag));
    } else {
      text += size;
    }
  }
  // A paused record gets no remaining time even when the caller passes one.
  if (record.status == BrowserDownloadStatus::downloading && secondsLeft && *secondsLeft >= 0) {
    text += separator;
    text += timeLeftText(*secondsLeft, languageTag);
  }
  // Why it stopped, on a line of its own.
  if (record.status != BrowserDownloadStatus::failed) return text;
  if (auto reason = failureText(record, languageTag)) {
    text += "\n";
    text += *reason;
  }
  return text;
}

std::optional<std::string> failureText(const ostrel::BrowserDownloadRecord& record, std::string_view languageTag) {
  // A code that is not in the table does not end the search for words: the stored description is
  // tried next, and with neither the status line stays a single line.
  if (record.failureReason) {
    for (const auto& [code, key] : failureReasonKeys) {
      if (code == *record.failureReason) return AppLanguage::localizedIn(languageTag, key);
    }
  }
  // Stored as text by an earlier version, in the language of its day.
  if (record.errorDescription && !record.errorDescription->empty()) return *record.errorDescription;
  return std::nullopt;
}

std::string sourceLabel(const ostrel::BrowserDownloadRecord& record, std::string_view languageTag) {
  // Tested before the host, so an imported file gets its own label whatever its address holds.
  if (record.sourceURL.isFileURL()) return AppLanguage::localizedIn(languageTag, "download.importedFile");
  if (auto host = record.sourceURL.host(); host && !host->empty()) return *host;
  return record.sourceURL.string();
}

bool canPerformPrimaryAction(const ostrel::BrowserDownloadRecord& record, bool fileAvailable) {
  // The title still says Retry for an imported file, but there is no address to fetch it from, so
  // the action is refused.
  if (isRetryStatus(record.status)) return !record.sourceURL.isFileURL();
  if (record.status == BrowserDownloadStatus::completed) return fileAvailable;
  // What is left is downloading and paused, which have pause and resume instead of this action.
  return false;
}

bool canShare(const ostrel::BrowserDownloadRecord& record, bool fileAvailable) {
  return record.status == BrowserDownloadStatus::completed && fileAvailable;
}

std::string_view deleteTitleKey(BrowserDownloadStatus status) {
  return status == BrowserDownloadStatus::completed ? "collection.deleteFileTitle" : "collection.deleteRecordTitle";
}

} // namespace downloadrows
