#include "export/ScreenshotFiles.h"

#include <glib.h>

#include <system_error>

#include "foundation/UUID.h"
#include "runtime/BackgroundWork.h"

namespace {

constexpr std::string_view prefix = "Talvo-";
constexpr std::size_t uuidLength = 36;

} // namespace

std::filesystem::path ScreenshotFiles::temporaryFile(std::string_view extension) {
  return std::filesystem::path(g_get_tmp_dir()) /
         (std::string(prefix) + foundation::UUID::random().uuidString() + "." + std::string(extension));
}

bool ScreenshotFiles::isOurs(std::string_view name) {
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  if (name.size() != uuidLength + 4) return false;
  const auto extension = name.substr(uuidLength);
  if (extension != ".png" && extension != ".pdf") return false;
  const auto id = foundation::UUID::parse(name.substr(0, uuidLength));
  // Canonical text only: the files we write are upper case.
  return id && id->uuidString() == name.substr(0, uuidLength);
}

int ScreenshotFiles::removeStale(const std::filesystem::path& folder, foundation::Date now) {
  int removed = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (!isOurs(entry->path().filename().string())) continue;
    std::error_code statError;
    if (!entry->is_regular_file(statError)) continue;
    const auto changed = entry->last_write_time(statError);
    if (statError) continue;
    const auto changedAt = std::chrono::file_clock::to_sys(changed);
    const double seconds = std::chrono::duration<double>(changedAt.time_since_epoch()).count();
    if (now.timeIntervalSince1970() - seconds <= std::chrono::duration<double>(keptFor).count()) continue;
    if (std::filesystem::remove(entry->path(), statError)) ++removed;
  }
  return removed;
}

void ScreenshotFiles::removeStaleOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  runtime::runInBackground([folder = std::filesystem::path(g_get_tmp_dir()), now = foundation::Date::now()] {
    return removeStale(folder, now);
  }, [](int) {});
}
