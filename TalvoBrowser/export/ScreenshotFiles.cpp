#include "export/ScreenshotFiles.h"

#include <glib.h>

#include <system_error>

#include "foundation/UUID.h"
#include "foundation/Utf8.h"
#include "runtime/BackgroundWork.h"
#include "runtime/GLibOwnership.h"

namespace {

constexpr std::string_view prefix = "Talvo-";
constexpr std::size_t uuidLength = 36;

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
  const auto folder =
      std::filesystem::path(g_get_tmp_dir()) / (std::string(prefix) + foundation::UUID::random().uuidString());
  std::error_code error;
  if (!std::filesystem::create_directory(folder, error) || error) return {};
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
  return folder / readableName(title, foundation::Date::now(), extension);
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
