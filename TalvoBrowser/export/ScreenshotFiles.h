#pragma once
// Screenshot results as files in the temporary folder, each in a folder of its
// own, "Talvo-<UUID>", under a name a person reads where the file goes next
// (the share sheet, another application, a save dialog): the page's title and
// the time of the capture. Ours older than a day go at start-up (and files
// "Talvo-<UUID>.png" or ".pdf" of earlier versions); nothing else is touched.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/Date.h"

struct ScreenshotFiles {
  static constexpr std::chrono::hours keptFor{24};
  // Bytes of the title kept in a name.
  static constexpr std::size_t maxTitleBytes = 120;

  // "<title> <yyyy-mm-dd hh.mm.ss>.<extension>" in local time; the title
  // without separators or control characters, "Screenshot" when none is left.
  static std::string readableName(std::string_view title, foundation::Date takenAt, std::string_view extension);
  // A new file of that name, in a new folder of ours in the temporary folder
  // (made here; empty when it cannot be made).
  static std::filesystem::path temporaryFile(std::string_view title, std::string_view extension);
  // Our folder "Talvo-" and a canonical upper-case UUID, or an earlier
  // version's file of that name with ".png" or ".pdf".
  static bool isOurs(std::string_view fileName);
  // Removes our entries in the folder whose last change is older than keptFor
  // before now. Returns how many went.
  static int removeStale(const std::filesystem::path& folder, foundation::Date now);
  // Once per process, on a worker thread, in the temporary folder.
  static void removeStaleOnce();
};
