#pragma once
// The file work at the end of a continued download: the body that arrived is
// merged with the partial file into a temporary file beside it, which then
// replaces the partial file in one rename. The partial file changes only in
// that last step. Blocking; runs on a worker thread.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "downloads/model/PartialDownloadResumeError.h"
#include "runtime/Cancellable.h"

// What the merge needs to know of the answer.
struct PartialResponseFacts {
  unsigned status = 0;
  std::optional<std::string> contentRange;
  std::optional<std::int64_t> contentLength; // of the body; none when not announced

  static PartialResponseFacts of(const runtime::HttpResponse& head);
};

struct PartialDownloadMerge {
  static constexpr std::size_t chunkBytes = 1024 * 1024;
  static constexpr const char* temporaryPrefix = ".resume-";
  static constexpr const char* temporarySuffix = ".tmp";

  // The size of a regular file; missingPartialFile when it is absent or empty.
  static std::expected<std::int64_t, PartialDownloadResumeError> fileSize(const std::filesystem::path& file);
  // The whole file's length the answer announces: the total of Content-Range,
  // else the offset plus the body's length, else the end of the range, else none.
  static std::optional<std::int64_t> expectedFileLength(const PartialResponseFacts& response, std::int64_t offset);
  // A "bytes <first>-<last>/<total>" Content-Range; the total "*" is unknown.
  // A range whose length or end cannot be counted in 64 bits is none.
  struct ContentRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::optional<std::int64_t> total;
    bool operator==(const ContentRange&) const = default;
  };
  static std::optional<ContentRange> contentRange(std::string_view value);
  // 206: partial + body; 200: body alone, copied in chunks of chunkBytes and
  // synced before the rename. Gives the new size. A cancelled
  // token stops the merge before the partial file is replaced.
  static std::expected<std::int64_t, PartialDownloadResumeError>
  merge(const std::filesystem::path& body, const std::filesystem::path& partial, std::int64_t offset,
        const PartialResponseFacts& response, const runtime::Cancellable& cancellable = {});
};
