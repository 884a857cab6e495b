#pragma once
// The cores' open-source notices and source archives, read from the
// "EmulatorLicenses" folder beside the program's resources. Nothing is cached:
// every call reads the folder again. Main thread, synchronous (small files).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace gameplayer {

inline constexpr const char* emulatorLicensesFolderName = "EmulatorLicenses";

struct EmulatorLicenseNotice {
  std::string name; // the file's name
  std::string text; // its whole text
  bool operator==(const EmulatorLicenseNotice&) const = default;
};

// The folder beside the running program (build tree), else the installed one; none when neither exists.
std::optional<std::filesystem::path> emulatorLicensesFolder();

// The folder's own ".zip" files (exact, lower-case), by file name.
std::vector<std::filesystem::path> emulatorSourceArchives(const std::optional<std::filesystem::path>& folder);
// Every ".txt" and ".md" file in the folder or below, by full path; files that
// cannot be read or are not UTF-8 are left out.
std::vector<EmulatorLicenseNotice> emulatorLicenseNotices(const std::optional<std::filesystem::path>& folder);

} // namespace gameplayer
