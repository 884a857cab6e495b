/*
 * Makes bookmark and history records with fixed times and counts, and searches a folder for the
 * files a store has moved aside, so that the store tests can share both.
 */
#pragma once
// Small record makers shared by the store tests.
#include <filesystem>
#include <string>
#include <vector>

#include "browser-model/BrowserBookmark.h"
#include "browser-model/BrowserHistoryEntry.h"
#include "foundation/URL.h"
#include "foundation/UUID.h"

namespace ledrumtest {

inline foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

// The title also becomes the URL's path, so it must be text that parses there. A parent brings the
// folder name "Folder"; without one the name is empty.
inline ostrel::BrowserBookmark bookmark(const std::string& title, std::optional<foundation::UUID> parent = {}) {
  return ostrel::BrowserBookmark(foundation::UUID(), title, url("https://example.org/" + title), parent ? "Folder" : "",
                                 parent, 3, foundation::Date(1700000000.125), foundation::Date(1700000001.5));
}

// The two counts in the map, 3 and 1, add up to the total of 4.
inline ostrel::BrowserHistoryEntry historyEntry(const std::string& path) {
  return ostrel::BrowserHistoryEntry(foundation::UUID(), "Page " + path, url("https://example.org/" + path), 4,
                                     foundation::Date(1712345678.987654), {{19800, 3}, {19801, 1}});
}

inline std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // A folder that cannot be opened gives an empty list, because the error_code form yields the end
  // iterator instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) files.push_back(entry.path());
  return files;
}

inline std::vector<std::filesystem::path> setAsideFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> aside;
  for (const auto& file : filesIn(folder)) {
    if (file.filename().string().find(".unreadable-") != std::string::npos) aside.push_back(file);
  }
  return aside;
}

} // namespace ledrumtest
