/*
 * Converts download records to and from JSON, and the status to and from its text name. One table
 * drives both directions for the status, so a name that is written can be read back. The record's
 * encoder and decoder reach the status functions through the encode and decode calls for the
 * "status" key. Both sides use the same key strings, so a key has to be changed in both at once or
 * the value is lost or refused on reading.
 */
#include "browser-model/BrowserDownloadRecord.h"

#include <array>
#include <utility>

namespace ostrel {
namespace {
// These strings are the stored form: renaming one makes records that hold the old name fail to
// decode. A new enumerator needs a row here and a larger array size, otherwise toRaw falls through
// to its default and the status would be saved as "downloading".
constexpr std::array<std::pair<BrowserDownloadStatus, std::string_view>, 6> statusNames{{
    {BrowserDownloadStatus::downloading, "downloading"},
    {BrowserDownloadStatus::paused, "paused"},
    {BrowserDownloadStatus::completed, "completed"},
    {BrowserDownloadStatus::failed, "failed"},
    {BrowserDownloadStatus::cancelled, "cancelled"},
    {BrowserDownloadStatus::fileRemoved, "fileRemoved"},
}};
} // namespace

std::string_view toRaw(BrowserDownloadStatus status) {
  for (const auto& [value, name] : statusNames) {
    if (value == status) return name;
  }
  // Reached for a value with no row in the table. The six enumerators all have one, so this serves
  // a number cast into the enum.
  return "downloading";
}

std::optional<BrowserDownloadStatus> downloadStatusFromRaw(std::string_view raw) {
  for (const auto& [value, name] : statusNames) {
    // The whole text has to match: "Paused" or an empty string finds no row and ends in nullopt,
    // leaving the caller to decide whether that is an error.
    if (name == raw) return value;
  }
  return std::nullopt;
}

// Two neighbouring parameters are optional integers and the last two are optional strings, so
// swapped arguments would still compile. resumeValidator and failureReason are not parameters;
// they start absent and are assigned afterwards.
BrowserDownloadRecord::BrowserDownloadRecord(foundation::UUID id, std::string fileName, foundation::URL sourceURL,
                                             std::optional<std::string> mimeType, double progress,
                                             std::optional<std::int64_t> bytesDownloaded,
                                             std::optional<std::int64_t> totalBytes, BrowserDownloadStatus status,
                                             foundation::Date createdAt, std::optional<std::string> localFileName,
                                             std::optional<std::string> errorDescription)
    : id(id),
      fileName(std::move(fileName)),
      sourceURL(std::move(sourceURL)),
      mimeType(std::move(mimeType)),
      progress(progress),
      bytesDownloaded(bytesDownloaded),
      totalBytes(totalBytes),
      status(status),
      createdAt(createdAt),
      localFileName(std::move(localFileName)),
      errorDescription(std::move(errorDescription)) {}

foundation::Json jsonEncode(const foundation::JsonEncoder&, BrowserDownloadStatus status) {
  return foundation::Json(std::string(toRaw(status)));
}

BrowserDownloadStatus jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<BrowserDownloadStatus>) {
  const auto raw = decoder.decodeString();
  const auto status = downloadStatusFromRaw(raw);
  // The next line dereferences status, so this relies on fail not returning. An unknown name is
  // refused rather than mapped to a default, unlike the fallback in toRaw.
  if (!status) decoder.fail(foundation::DecodingError::Kind::dataCorrupted, "unknown download status \"" + raw + "\"");
  return *status;
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const BrowserDownloadRecord& record) {
  auto object = encoder.object();
  object.encode("id", record.id);
  object.encode("fileName", record.fileName);
  object.encode("sourceURL", record.sourceURL);
  object.encodeIfPresent("mimeType", record.mimeType);
  object.encode("progress", record.progress);
  object.encodeIfPresent("bytesDownloaded", record.bytesDownloaded);
  object.encodeIfPresent("totalBytes", record.totalBytes);
  object.encode("status", record.status);
  object.encode("createdAt", record.createdAt);
  object.encodeIfPresent("localFileName", record.localFileName);
  object.encodeIfPresent("errorDescription", record.errorDescription);
  object.encodeIfPresent("resumeValidator", record.resumeValidator);
  object.encodeIfPresent("failureReason", record.failureReason);
  return object.take();
}

BrowserDownloadRecord jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<BrowserDownloadRecord>) {
  // Keys read with decode must be there; those read with decodeIfPresent may be missing. Moving a
  // field from the second kind to the first would refuse records saved without it.
  const auto id = decoder.decode<foundation::UUID>("id");
  auto fileName = decoder.decode<std::string>("fileName");
  auto sourceURL = decoder.decode<foundation::URL>("sourceURL");
  auto mimeType = decoder.decodeIfPresent<std::string>("mimeType");
  const auto progress = decoder.decode<double>("progress");
  const auto bytesDownloaded = decoder.decodeIfPresent<std::int64_t>("bytesDownloaded");
  const auto totalBytes = decoder.decodeIfPresent<std::int64_t>("totalBytes");
  const auto status = decoder.decode<BrowserDownloadStatus>("status");
  const auto createdAt = decoder.decode<foundation::Date>("createdAt");
  auto localFileName = decoder.decodeIfPresent<std::string>("localFileName");
  auto errorDescription = decoder.decodeIfPresent<std::string>("errorDescription");
  BrowserDownloadRecord record(id, std::move(fileName), std::move(sourceURL), std::move(mimeType), progress,
                               bytesDownloaded, totalBytes, status, createdAt, std::move(localFileName),
                               std::move(errorDescription));
  // Set after construction because the constructor takes neither of these two fields. A further
  // field added the same way needs its line here and in the encoder, or it is dropped on a save
  // and reload.
  record.resumeValidator = decoder.decodeIfPresent<std::string>("resumeValidator");
  record.failureReason = decoder.decodeIfPresent<std::string>("failureReason");
  return record;
}

} // namespace ostrel
