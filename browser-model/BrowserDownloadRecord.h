#pragma once
// What the browser keeps about one download.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Date.h"
#include "foundation/JsonCoding.h"
#include "foundation/URL.h"
#include "foundation/UUID.h"

namespace ostrel {

enum class BrowserDownloadStatus { downloading, paused, completed, failed, cancelled, fileRemoved };

std::string_view toRaw(BrowserDownloadStatus status);
// Exact, case-sensitive match of the six raw values.
std::optional<BrowserDownloadStatus> downloadStatusFromRaw(std::string_view raw);

struct BrowserDownloadRecord {
  foundation::UUID id;
  std::string fileName;
  foundation::URL sourceURL;
  std::optional<std::string> mimeType;
  double progress = 0; // not clamped: the download manager decides its values
  std::optional<std::int64_t> bytesDownloaded;
  std::optional<std::int64_t> totalBytes;
  BrowserDownloadStatus status = BrowserDownloadStatus::downloading;
  foundation::Date createdAt;
  std::optional<std::string> localFileName;
  // Why a failed download stopped, as text in the language of the day: only
  // records written by earlier versions carry it (see failureReason).
  std::optional<std::string> errorDescription;
  // The validator (ETag, else Last-Modified) of the answer whose bytes a paused
  // download keeps, so a resume continues only the same file.
  std::optional<std::string> resumeValidator;
  // Why it failed, as a code ("cannotConnect", "diskFull", ...) whose words
  // the list finds in the language it shows.
  std::optional<std::string> failureReason;

  BrowserDownloadRecord(foundation::UUID id, std::string fileName, foundation::URL sourceURL,
                        std::optional<std::string> mimeType, double progress, std::optional<std::int64_t> bytesDownloaded,
                        std::optional<std::int64_t> totalBytes, BrowserDownloadStatus status,
                        foundation::Date createdAt, std::optional<std::string> localFileName,
                        std::optional<std::string> errorDescription);

  bool operator==(const BrowserDownloadRecord&) const = default;
};

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, BrowserDownloadStatus status);
BrowserDownloadStatus jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<BrowserDownloadStatus>);
// Absent optionals are left out, and read back as absent when missing or null.
// A progress that is not finite cannot be encoded.
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const BrowserDownloadRecord& record);
BrowserDownloadRecord jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<BrowserDownloadRecord>);

} // namespace ostrel
