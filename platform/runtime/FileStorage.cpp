#include "runtime/FileStorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fmt/core.h>
#include <functional>
#include <mutex>
#include <vector>

namespace runtime {
namespace fs = std::filesystem;

std::string_view toRaw(FileError error) {
  switch (error) {
  case FileError::notFound: return "notFound";
  case FileError::notRegular: return "notRegular";
  case FileError::tooLarge: return "tooLarge";
  case FileError::ioFailure: return "ioFailure";
  case FileError::diskFull: return "diskFull";
  case FileError::readOnly: return "readOnly";
  case FileError::notPermitted: return "notPermitted";
  case FileError::folderNotLocked: return "folderNotLocked";
  }
  return "ioFailure";
}

FileError writeFailure(int error) {
  switch (error) {
  case ENOSPC:
  case EDQUOT: return FileError::diskFull;
  case EROFS: return FileError::readOnly;
  case EACCES:
  case EPERM: return FileError::notPermitted;
  default: return FileError::ioFailure;
  }
}

namespace {

// Why open() refused: a link whose target is gone (or loops) and a socket are
// things the user put there, not an absent file.
FileError openFailure(const fs::path& path, int error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    return error == EACCES || error == EPERM ? FileError::notPermitted : FileError::ioFailure;
  if (::lstat(path.c_str(), &info) == 0) return FileError::notRegular;
  return error == ENOENT ? FileError::notFound : FileError::ioFailure;
}

// A regular file opened for reading, with its size. O_NONBLOCK while opening:
// a FIFO would otherwise wait for a writer forever.
std::expected<int, FileError> openRegularFile(const fs::path& path, struct stat& info) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::unexpected(openFailure(path, errno));
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return std::unexpected(FileError::ioFailure);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::unexpected(FileError::notRegular);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Leaves errno as the failing call set it.
bool writeAll(int fd, const char* bytes, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, bytes + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Folders used read-only (refuseWritesInto), as their real paths.
struct RefusedFolders {
  std::mutex mutex;
  std::atomic<bool> any = false;
  std::vector<fs::path> folders;
};

RefusedFolders& refusedFolders() {
  // Never destroyed: a store's worker may still write while statics go at exit.
  static auto* refused = new RefusedFolders();
  return *refused;
}

fs::path realPath(const fs::path& path) {
  std::error_code ec;
  auto real = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) real = fs::absolute(path, ec).lexically_normal();
  // "folder/" names the folder.
  return real.has_filename() ? real : real.parent_path();
}

bool isRefused(const fs::path& path) {
  auto& refused = refusedFolders();
  if (!refused.any) return false;
  const auto real = realPath(path);
  std::lock_guard lock(refused.mutex);
  return std::ranges::any_of(refused.folders, [&](const fs::path& folder) {
    return std::mismatch(folder.begin(), folder.end(), real.begin(), real.end()).first == folder.end();
  });
}

// Fills a temporary file beside the target with `fill`, flushes it and renames
// it over the target.
std::expected<void, FileError> replaceAtomically(const fs::path& given, const std::function<bool(int fd)>& fill) {
  if (isRefused(given)) return std::unexpected(FileError::folderNotLocked);
  std::error_code ec;
  if (given.has_parent_path()) fs::create_directories(given.parent_path(), ec);
  const int folderError = ec.value();
  // Only a regular file (or a link to one) is replaced: a directory, FIFO,
  // device or dangling link at the path is the user's and stays.
  const auto found = fs::symlink_status(given, ec);
  if (fs::exists(found) && !fs::is_regular_file(fs::status(given, ec))) return std::unexpected(FileError::notRegular);
  // A link stays a link: the file it leads to is the one replaced.
  fs::path path = given;
  if (fs::is_symlink(found)) {
    path = fs::canonical(given, ec);
    if (ec) return std::unexpected(FileError::ioFailure);
  }

  std::string temp = path.string() + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  // A folder that could not be made says more than the file inside it.
  if (fd < 0) return std::unexpected(writeFailure(errno == ENOENT && folderError != 0 ? folderError : errno));
  // A file already there keeps its permissions (a linked dotfile may be shared
  // on purpose); a new one is the user's alone.
  struct stat existing {};
  ::fchmod(fd, ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0600);
  const auto fail = [&](int error) {
    ::unlink(temp.c_str());
    return std::unexpected(writeFailure(error));
  };
  if (!fill(fd)) {
    const int error = errno;
    ::close(fd);
    return fail(error);
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(error);
  }
  if (::close(fd) != 0) return fail(errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
  return {};
}

} // namespace

std::expected<int, FileError> openRegularFile(const fs::path& path) {
  struct stat info {};
  return openRegularFile(path, info);
}

std::expected<std::string, FileError> readWholeFile(const fs::path& path, std::uintmax_t maxBytes) {
  struct stat info {};
  const auto opened = openRegularFile(path, info);
  if (!opened) return std::unexpected(opened.error());
  const int fd = *opened;
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    ::close(fd);
    return std::unexpected(FileError::tooLarge);
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::unexpected(FileError::ioFailure);
    }
    if (n == 0) break;
    // The file may grow while we read it; the cap still holds.
    if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
      ::close(fd);
      return std::unexpected(FileError::tooLarge);
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

std::expected<std::string, FileError> readFileHead(const fs::path& path, std::size_t bytes) {
  struct stat info {};
  const auto opened = openRegularFile(path, info);
  if (!opened) return std::unexpected(opened.error());
  const int fd = *opened;
  std::string head(bytes, '\0');
  std::size_t filled = 0;
  while (filled < bytes) {
    const ssize_t n = ::read(fd, head.data() + filled, bytes - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::unexpected(FileError::ioFailure);
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  ::close(fd);
  head.resize(filled);
  return head;
}

std::expected<void, FileError> writeFileAtomically(const fs::path& path, std::string_view bytes) {
  return replaceAtomically(path, [bytes](int fd) { return writeAll(fd, bytes.data(), bytes.size()); });
}

std::expected<void, FileError> copyFileAtomically(const fs::path& source, const fs::path& target) {
  struct stat info {};
  const auto opened = openRegularFile(source, info);
  if (!opened) return std::unexpected(opened.error());
  const int from = *opened;
  auto copied = replaceAtomically(target, [from](int to) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(from, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n == 0;
      if (!writeAll(to, buffer, static_cast<std::size_t>(n))) return false;
    }
  });
  ::close(from);
  return copied;
}

int removeLeftoverTemporaries(const fs::path& file) {
  // mkostemp's six characters.
  constexpr std::size_t suffixLength = 6;
  const std::string prefix = file.filename().string() + ".";
  int removed = 0;
  std::error_code error;
  for (fs::directory_iterator entry(file.parent_path(), error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.size() != prefix.size() + suffixLength || !name.starts_with(prefix)) continue;
    const auto suffix = std::string_view(name).substr(prefix.size());
    if (!std::ranges::all_of(suffix, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) continue;
    std::error_code ignored;
    if (!fs::is_regular_file(fs::symlink_status(entry->path(), ignored))) continue;
    if (fs::remove(entry->path(), ignored)) ++removed;
  }
  return removed;
}

void refuseWritesInto(const fs::path& folder) {
  auto& refused = refusedFolders();
  std::lock_guard lock(refused.mutex);
  refused.folders.push_back(realPath(folder));
  refused.any = true;
}

std::expected<fs::path, FileError> moveAsideUnreadable(const fs::path& path) {
  if (isRefused(path)) return std::unexpected(FileError::folderNotLocked);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return std::unexpected(FileError::notFound);
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path target = path;
    target += attempt == 0 ? fmt::format(".unreadable-{}", now) : fmt::format(".unreadable-{}-{}", now, attempt);
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    fs::rename(path, target, ec);
    if (ec) return std::unexpected(FileError::ioFailure);
    return target;
  }
  return std::unexpected(FileError::ioFailure);
}

} // namespace runtime
