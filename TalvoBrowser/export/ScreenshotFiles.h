#pragma once
// Screenshot results as files in the temporary folder, in a folder of this
// run's, "Talvo-<UUID>", one folder per capture inside it, under a name a
// person reads where the file goes next (the share sheet, another
// application, a save dialog): the page's title and the time of the capture.
// The run's folder is held (a lock file in it) while the program lives and
// removed as it quits; a start removes every run's folder whose program has
// ended, and earlier versions' folders and files ("Talvo-<UUID>.png" or
// ".pdf") older than a day. Nothing else is touched.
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
  // A new file of that name, in a new folder in this run's folder (made here;
  // empty when it cannot be made).
  static std::filesystem::path temporaryFile(std::string_view title, std::string_view extension);
  // At quit, once nothing writes a capture any more: this run's folder goes.
  static void removeOwn();
  // Our folder "Talvo-" and a canonical upper-case UUID, or an earlier
  // version's file of that name with ".png" or ".pdf".
  static bool isOurs(std::string_view fileName);
  // Removes the folders of runs that have ended, and our other entries in the
  // folder whose last change is older than keptFor before now. Returns how
  // many went.
  static int removeStale(const std::filesystem::path& folder, foundation::Date now);
  // Once per process, on a worker thread, in the temporary folder.
  static void removeStaleOnce();
};
