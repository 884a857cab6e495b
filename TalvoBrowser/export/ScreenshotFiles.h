#pragma once
// Screenshot results as files in the temporary folder: "Talvo-<UUID>.png" or
// ".pdf". Ours older than a day go at start-up; nothing else is touched.
#include <chrono>
#include <filesystem>
#include <string_view>

#include "foundation/Date.h"

struct ScreenshotFiles {
  static constexpr std::chrono::hours keptFor{24};

  // A new "Talvo-<UUID>.<extension>" in the temporary folder.
  static std::filesystem::path temporaryFile(std::string_view extension);
  // "Talvo-" and a canonical upper-case UUID, then ".png" or ".pdf".
  static bool isOurs(std::string_view fileName);
  // Removes our files in the folder whose last change is older than keptFor
  // before now. Returns how many went.
  static int removeStale(const std::filesystem::path& folder, foundation::Date now);
  // Once per process, on a worker thread, in the temporary folder.
  static void removeStaleOnce();
};
