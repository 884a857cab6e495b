#pragma once
// What the swipe download row says: its source line and its status line, in
// a given app language. Byte counts come from SwipeDownloadRowRules (locale
// free); the percentage of a download without a byte count goes through ICU
// in the app language. These are the swipe row's own texts, not the list's.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "browser-model/BrowserDownloadRecord.h"
#include "foundation/URL.h"

namespace swipedownloadrow {

// "download.importedFile" for an imported file, else the whole address.
std::string sourceLine(const ostrel::BrowserDownloadRecord& record, std::string_view languageTag);

// label - percent | label - done | label - done / total (paused) | done / total.
std::string progressText(const std::string& label, bool isPaused, const ostrel::BrowserDownloadRecord& record,
                         std::string_view languageTag);

// fileSize is asked only for a finished record without a total.
std::string statusText(const ostrel::BrowserDownloadRecord& record,
                       const std::function<std::optional<std::int64_t>()>& fileSize, std::string_view languageTag);

// The size the file system reports for the file; none without a file or when the query fails.
std::optional<std::int64_t> localFileSize(const std::optional<foundation::URL>& file);

} // namespace swipedownloadrow
