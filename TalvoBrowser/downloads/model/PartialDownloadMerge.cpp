/*
 * Joins the bytes of an HTTP answer to a partial file and works out from the answer's headers how
 * long the result has to be. PartialResponseFacts::of() picks out the headers,
 * expectedFileLength() turns them into a length, and merge() compares that length with the file it
 * built before putting it in place. The header parsers give none for text they cannot read in
 * full, and the file helpers turn failed system calls into resume errors.
 */
#include "downloads/model/PartialDownloadMerge.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/UUID.h"

namespace {

// from_chars() takes a minus sign but no plus, so one leading plus is dropped first. The whole
// text has to be a number that fits: "12a", "+" and a value beyond 64 bits give none. "-5" gives
// -5, so callers check the range themselves.
std::optional<std::int64_t> decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A used-up quota and a file over the size limit count as a full disk too.
PartialDownloadResumeError fromErrno(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG ? PartialDownloadResumeError::diskFull
                                                              : PartialDownloadResumeError::fileWriteFailed;
}

// Owns one descriptor and closes it at the end of its scope. Copying is deleted because two owners
// would close the same number twice. A failed open leaves fd negative, which callers test before
// use.
struct FileDescriptor {
  int fd = -1;
  explicit FileDescriptor(int fd) : fd(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// write() may take fewer bytes than it was given, so the loop moves on by what was taken: if 600
// of 1000 bytes go out, the next call gets the other 400. A call interrupted by a signal is
// repeated with the same bytes.
std::expected<void, PartialDownloadResumeError> writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(fromErrno(errno));
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

// Copies the source's bytes to the writer's current end, chunk by chunk.
std::expected<void, PartialDownloadResumeError> copyInto(const std::filesystem::path& source, int writer) {
  FileDescriptor reader(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (reader.fd < 0) return std::unexpected(PartialDownloadResumeError::fileWriteFailed);
  ::posix_fadvise(reader.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::vector<char> buffer(PartialDownloadMerge::chunkBytes);
  for (;;) {
    const ssize_t got = ::read(reader.fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(PartialDownloadResumeError::fileWriteFailed);
    }
    // A read of zero bytes is the end of the file, so an empty source copies nothing and succeeds.
    if (got == 0) return {};
    if (auto written = writeAll(writer, buffer.data(), static_cast<std::size_t>(got)); !written) return written;
  }
}

} // namespace

PartialResponseFacts PartialResponseFacts::of(const runtime::HttpResponse& head) {
  PartialResponseFacts facts;
  facts.status = head.status;
  facts.contentRange = head.header("Content-Range");
  if (auto length = head.header("Content-Length")) {
    // Zero, a negative number or unreadable text counts as no announced length.
    if (auto value = decimal(*length); value && *value >= 1) facts.contentLength = value;
  }
  return facts;
}

std::expected<std::int64_t, PartialDownloadResumeError>
PartialDownloadMerge::fileSize(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) {
    return std::unexpected(errno == ENOENT ? PartialDownloadResumeError::missingPartialFile
                                           : PartialDownloadResumeError::fileWriteFailed);
  }
  // A folder or other special file also counts as missing, as it holds no bytes to continue from.
  if (!S_ISREG(info.st_mode) || info.st_size <= 0)
    return std::unexpected(PartialDownloadResumeError::missingPartialFile);
  return static_cast<std::int64_t>(info.st_size);
}

std::optional<std::int64_t> PartialDownloadMerge::expectedFileLength(const PartialResponseFacts& response,
                                                                     std::int64_t offset) {
  if (response.contentRange) {
    std::string_view value = *response.contentRange;
    std::string_view last;
    while (!value.empty()) {
      const auto slash = value.find('/');
      const std::string_view piece = value.substr(0, slash);
      if (!piece.empty()) last = piece;
      if (slash == std::string_view::npos) break;
      value.remove_prefix(slash + 1);
    }
    if (auto total = decimal(last); total && *total >= 0) return total;
  }
  // A body announced longer than any file after the offset gives no length rather than an overflow.
  if (response.contentLength && *response.contentLength >= 1 &&
      *response.contentLength <= std::numeric_limits<std::int64_t>::max() - offset)
    return offset + *response.contentLength;
  if (response.contentRange) {
    if (const auto range = contentRange(*response.contentRange)) return range->last + 1;
  }
  return std::nullopt;
}

std::optional<PartialDownloadMerge::ContentRange> PartialDownloadMerge::contentRange(std::string_view text) {
  constexpr std::string_view unit = "bytes ";
  if (!text.starts_with(unit)) return std::nullopt;
  text.remove_prefix(unit.size());
  const auto dash = text.find('-');
  const auto slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  // decimal() accepts a sign, so the first character is checked here: "bytes +5-9/10" gives none.
  const auto unsignedDecimal = [](std::string_view digits) -> std::optional<std::int64_t> {
    if (digits.empty() || !g_ascii_isdigit(digits.front())) return std::nullopt;
    return decimal(digits);
  };
  const auto first = unsignedDecimal(text.substr(0, dash));
  const auto last = unsignedDecimal(text.substr(dash + 1, slash - dash - 1));
  // The range's length, last - first + 1, and the file length it implies, last + 1, must fit in 64 bits.
  if (!first || !last || *last < *first || *last == std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  ContentRange range{*first, *last, std::nullopt};
  const auto total = text.substr(slash + 1);
  if (total != "*") {
    // The total is not compared with the range here, so "bytes 0-99/50" still parses;
    // PartialResponseCheck::refusal() makes that comparison.
    range.total = unsignedDecimal(total);
    if (!range.total) return std::nullopt;
  }
  return range;
}

std::expected<std::int64_t, PartialDownloadResumeError>
PartialDownloadMerge::merge(const std::filesystem::path& body, const std::filesystem::path& partial,
                            std::int64_t offset, const PartialResponseFacts& response,
                            const runtime::Cancellable& cancellable) {
  if (response.status != 206 && response.status != 200)
    return std::unexpected(PartialDownloadResumeError::invalidResponse);
  // The temporary file shares the partial file's folder because rename() cannot move a file across
  // file systems.
  const std::filesystem::path temporary =
      partial.parent_path() / (std::string(temporaryPrefix) + foundation::UUID().uuidString() + temporarySuffix);

  // Being a lambda, each early return in it still reaches the removal of the temporary file below.
  // After a successful rename that name is gone and the removal finds nothing.
  auto build = [&]() -> std::expected<std::int64_t, PartialDownloadResumeError> {
    {
      FileDescriptor writer(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
      if (writer.fd < 0) return std::unexpected(fromErrno(errno));
      // The partial file is copied whole, not cut at the offset. With offset 100 and an announced
      // total of 200, a partial file of 120 bytes plus a body of 100 makes 220, which the length
      // check below turns into incompleteDownload.
      if (response.status == 206) {
        if (auto copied = copyInto(partial, writer.fd); !copied) return std::unexpected(copied.error());
      }
      if (auto copied = copyInto(body, writer.fd); !copied) return std::unexpected(copied.error());
      // Synced before the rename, since a crash could otherwise leave the partial file's name on
      // data that never reached the disk.
      if (::fsync(writer.fd) != 0) return std::unexpected(fromErrno(errno));
    }
    auto size = fileSize(temporary);
    if (!size) return size;
    // A 200 body starts at byte zero, so the offset is left out. When no length was announced,
    // whatever size was built is accepted.
    const auto expected = expectedFileLength(response, response.status == 206 ? offset : 0);
    if (expected && *expected != *size) return std::unexpected(PartialDownloadResumeError::incompleteDownload);
    // The token is read once, after the copying, so a cancel does not cut the copying short.
    if (cancellable.isCancelled()) return std::unexpected(PartialDownloadResumeError::fileWriteFailed);
    if (::rename(temporary.c_str(), partial.c_str()) != 0) return std::unexpected(fromErrno(errno));
    // The rename itself reaches the disk too.
    FileDescriptor folder(::open(partial.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd >= 0) ::fsync(folder.fd);
    return size;
  };
  auto result = build();
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  return result;
}
