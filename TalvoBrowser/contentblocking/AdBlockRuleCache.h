#pragma once
// Downloaded filter lists, one UTF-8 text file per subscription in
// "AdBlockRules" under the data folder. Stateless; any thread.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/FileStorage.h"

struct AdBlockRuleCache {
  // Largest list accepted from a download, and so the most a read takes in.
  static constexpr std::uintmax_t maximumListBytes = 25'000'000;

  static std::filesystem::path folder();
  // The id made safe as a file name: letters, marks and digits (any script)
  // stay, every other character becomes "-", so no id can name another folder.
  static std::string fileName(std::string_view subscriptionID);
  static std::filesystem::path fileURL(std::string_view subscriptionID);

  // A regular file (or a link to one) is there.
  static bool hasCachedRules(std::string_view subscriptionID);
  // Absent when missing, unreadable, too large or not valid UTF-8.
  static std::optional<std::string> cachedRules(std::string_view subscriptionID);
  // Atomic: readers see the old text or the new one.
  static std::expected<void, runtime::FileError> storeRules(std::string_view text, std::string_view subscriptionID);
  // Failures are ignored.
  static void removeRules(std::string_view subscriptionID);
};
