/*
 * Finds the folder with the license material and reads from it a sorted list of source archives
 * and the full texts of the notices. File system calls report through error codes, so a missing or
 * unreadable folder ends in an empty list instead of an exception.
 */
#include "gameplayer/EmulatorLicenseNotices.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "gameplayer/EmulatorLicensePaths.h"

namespace gameplayer {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> programFolder() {
  std::error_code error;
  // The link names the running binary itself, so the result does not depend on the working
  // directory.
  const auto program = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return program.parent_path();
}

bool isFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

std::optional<std::string> readUTF8(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  // With an explicit length the check also rejects embedded NUL bytes, so the text is fit for a C
  // string.
  if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return std::nullopt;
  return text;
}

} // namespace

std::optional<fs::path> emulatorLicensesFolder() {
  // The environment variable wins without a check that the folder exists; an empty value counts as
  // unset.
  if (const char* chosen = g_getenv("TALVO_EMULATOR_LICENSES"); chosen && *chosen) return fs::path(chosen);
  if (const auto folder = programFolder()) {
    if (const auto beside = *folder / emulatorLicensesFolderName; isFolder(beside)) return beside;
  }
  if (const fs::path installed = emulatorLicensesInstalledFolder; isFolder(installed)) return installed;
  return std::nullopt;
}

std::vector<fs::path> emulatorSourceArchives(const std::optional<fs::path>& folder) {
  std::vector<fs::path> archives;
  if (!folder) return archives;
  std::error_code error;
  fs::directory_iterator entries(*folder, error);
  if (error) return archives;
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    // A failure midway ends the walk but keeps the archives found so far.
    if (error) break;
    if (it->path().extension() == ".zip") archives.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes the result the same on each call.
  std::sort(archives.begin(), archives.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
  return archives;
}

std::vector<EmulatorLicenseNotice> emulatorLicenseNotices(const std::optional<fs::path>& folder) {
  std::vector<EmulatorLicenseNotice> notices;
  if (!folder) return notices;
  std::error_code error;
  fs::recursive_directory_iterator entries(*folder, fs::directory_options::skip_permission_denied, error);
  if (error) return notices;
  std::vector<fs::path> files;
  for (auto it = entries; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    const auto extension = it->path().extension();
    if (extension == ".txt" || extension == ".md") files.push_back(it->path());
  }
  // Sorted by full path, so notices from one subfolder stay together even though only the file
  // name is handed on.
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.string() < b.string(); });
  for (const auto& file : files) {
    if (auto text = readUTF8(file)) notices.push_back({file.filename().string(), std::move(*text)});
  }
  return notices;
}

} // namespace gameplayer
