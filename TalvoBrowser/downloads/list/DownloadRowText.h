#pragma once
// What a row of the downloads list says and offers for one record: its status
// line, its source label and which of its actions can run. Plain rules, so the
// list and its context menu agree.
#include <optional>
#include <string>
#include <string_view>

#include "browser-model/BrowserDownloadRecord.h"

namespace downloadrows {

// failed, cancelled and fileRemoved offer Retry instead of Open.
bool isRetryStatus(ostrel::BrowserDownloadStatus status);
// "collection.retry" or "collection.open".
std::string_view primaryTitleKey(ostrel::BrowserDownloadStatus status);
// downloading and paused show a progress bar and pause/resume instead.
bool isRunningStatus(ostrel::BrowserDownloadStatus status);

std::string_view statusKey(ostrel::BrowserDownloadStatus status, bool fileAvailable);
// The total for a finished download, the bytes so far for every other status.
std::optional<std::int64_t> statusByteCount(const ostrel::BrowserDownloadRecord& record);
// "<word> · <size>", or the word alone without a usable count; a running or
// paused download with a known total says "<size> of <total>", a running one
// how long it still needs when that is known; a failed download adds why it
// failed on a second line.
std::string statusText(const ostrel::BrowserDownloadRecord& record, bool fileAvailable, std::string_view languageTag,
                       std::optional<std::int64_t> secondsLeft = std::nullopt);
// "3 minutes left": seconds under a minute, minutes under an hour and a half, else hours.
std::string timeLeftText(std::int64_t seconds, std::string_view languageTag);
// Why the download failed, in the language given; a record of an earlier
// version shows the text it stored.
std::optional<std::string> failureText(const ostrel::BrowserDownloadRecord& record, std::string_view languageTag);
// "download.importedFile" for an imported file, else the host, else the whole address.
std::string sourceLabel(const ostrel::BrowserDownloadRecord& record, std::string_view languageTag);

bool canPerformPrimaryAction(const ostrel::BrowserDownloadRecord& record, bool fileAvailable);
bool canShare(const ostrel::BrowserDownloadRecord& record, bool fileAvailable);
// The delete question's title: the file for a finished download, the record otherwise.
std::string_view deleteTitleKey(ostrel::BrowserDownloadStatus status);

} // namespace downloadrows
