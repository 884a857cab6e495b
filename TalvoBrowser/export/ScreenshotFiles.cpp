#include "export/ScreenshotFiles.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <system_error>

#include "foundation/UUID.h"
#include "foundation/Utf8.h"
#include "runtime/BackgroundWork.h"
#include "runtime/GLibOwnership.h"

namespace {

constexpr std::string_view prefix = "Talvo-";
constexpr std::size_t uuidLength = 36;
// Held (flock) in a run's folder while its program lives.
constexpr std::string_view runLockName = ".lock";

// This run's folder, made at the first capture.
struct RunFolder {
  std::mutex mutex;
  std::filesystem::path path;
  int lock = -1;
  std::uint64_t captures = 0;
};

RunFolder& runFolder() {
  // Never destroyed: the files go at quit (removeOwn), before the exit handlers.
  static auto* run = new RunFolder();
  return *run;
}

// Made and held; false when the temporary folder allows neither.
bool makeRunFolder(RunFolder& run) {
  const auto folder =
      std::filesystem::path(g_get_tmp_dir()) / (std::string(prefix) + foundation::UUID::random().uuidString());
  std::error_code error;
  if (!std::filesystem::create_directory(folder, error) || error) return false;
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
  const auto lockFile = folder / runLockName;
  const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) ::close(fd);
    std::filesystem::remove_all(folder, error);
    return false;
  }
  run.path = folder;
  run.lock = fd;
  return true;
}

// A run's folder (its lock file inside) whose program has ended: nobody holds the lock.
bool isEndedRun(const std::filesystem::path& folder) {
  const auto lockFile = folder / runLockName;
  const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

} // namespace

std::string ScreenshotFiles::readableName(std::string_view title, foundation::Date takenAt,
                                          std::string_view extension) {
  const runtime::GLibText valid(g_utf8_make_valid(title.data(), static_cast<gssize>(title.size())));
  std::string cleaned;
  bool space = false;
  for (const char* c = valid.get(); *c; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    // Separators and control characters would make another path or an unreadable name.
    const bool blank = byte < 0x20 || byte == 0x7F || *c == '/' || *c == '\\' || *c == ' ';
    if (blank) {
      space = !cleaned.empty();
      continue;
    }
    if (space) cleaned.push_back(' ');
    space = false;
    cleaned.push_back(*c);
  }
  // Not hidden, and short enough to leave room for the time and the extension.
  const auto visible = cleaned.find_first_not_of('.');
  cleaned = visible == std::string::npos ? std::string() : cleaned.substr(visible);
  if (cleaned.size() > maxTitleBytes) {
    cleaned = foundation::utf8Prefix(cleaned, maxTitleBytes);
    while (!cleaned.empty() && cleaned.back() == ' ') cleaned.pop_back();
  }
  if (cleaned.empty()) cleaned = "Screenshot";

  GDateTime* local = g_date_time_new_from_unix_local(static_cast<gint64>(takenAt.timeIntervalSince1970()));
  const runtime::GLibText time(local ? g_date_time_format(local, "%Y-%m-%d %H.%M.%S") : nullptr);
  std::string name = cleaned + " " + time.str() + "." + std::string(extension);
  if (local) g_date_time_unref(local);
  return name;
}

std::filesystem::path ScreenshotFiles::temporaryFile(std::string_view title, std::string_view extension) {
  auto& run = runFolder();
  std::lock_guard lock(run.mutex);
  if (run.path.empty() && !makeRunFolder(run)) return {};
  // A folder per capture: two captures of one page in one second keep both names.
  const auto folder = run.path / std::to_string(++run.captures);
  std::error_code error;
  if (!std::filesystem::create_directories(folder, error) || error) return {};
  return folder / readableName(title, foundation::Date::now(), extension);
}

void ScreenshotFiles::removeOwn() {
  auto& run = runFolder();
  std::lock_guard lock(run.mutex);
  if (run.path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(run.path, ignored);
  ::close(run.lock);
  run.path.clear();
  run.lock = -1;
}

bool ScreenshotFiles::isOurs(std::string_view name) {
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  if (name.size() != uuidLength && name.size() != uuidLength + 4) return false;
  if (name.size() > uuidLength) {
    const auto extension = name.substr(uuidLength);
    if (extension != ".png" && extension != ".pdf") return false;
  }
  const auto id = foundation::UUID::parse(name.substr(0, uuidLength));
  // Canonical text only: the names we make are upper case.
  return id && id->uuidString() == name.substr(0, uuidLength);
}

int ScreenshotFiles::removeStale(const std::filesystem::path& folder, foundation::Date now) {
  int removed = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (!isOurs(entry->path().filename().string())) continue;
    std::error_code statError;
    if (entry->is_symlink(statError)) continue;
    const bool isFolder = entry->is_directory(statError);
    if (!isFolder && !entry->is_regular_file(statError)) continue;
    // A run's folder goes as soon as its program has ended (killed, or quit
    // before it could remove it); one whose program lives stays whatever its age.
    if (isFolder && std::filesystem::exists(entry->path() / runLockName, statError)) {
      if (isEndedRun(entry->path()) && std::filesystem::remove_all(entry->path(), statError) > 0) ++removed;
      continue;
    }
    const auto changed = entry->last_write_time(statError);
    if (statError) continue;
    const auto changedAt = std::chrono::file_clock::to_sys(changed);
    const double seconds = std::chrono::duration<double>(changedAt.time_since_epoch()).count();
    if (now.timeIntervalSince1970() - seconds <= std::chrono::duration<double>(keptFor).count()) continue;
    if (isFolder ? std::filesystem::remove_all(entry->path(), statError) > 0
                 : std::filesystem::remove(entry->path(), statError)) {
      ++removed;
    }
  }
  return removed;
}

void ScreenshotFiles::removeStaleOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  runtime::runInBackground([folder = std::filesystem::path(g_get_tmp_dir()),
                            now = foundation::Date::now()] { return removeStale(folder, now); },
                           [](int) {});
}
