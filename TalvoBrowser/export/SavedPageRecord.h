#pragma once
// One page saved for reading later: its archive in the store's "files" folder
// and its entry in the store's index.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Date.h"
#include "foundation/URL.h"
#include "foundation/UUID.h"

struct SavedPageRecord {
  foundation::UUID id;           // also names the archive file
  std::string title;             // normalised when the page was saved
  foundation::URL sourceURL;     // the page that was saved
  std::string localFileName;     // "<UUID>.mhtml" inside "files"
  foundation::Date savedAt;      // whole milliseconds

  bool operator==(const SavedPageRecord&) const = default;

  // The archive's file extension; the name rule tests it exactly.
  static constexpr std::string_view archiveExtension = ".mhtml";
  static std::string archiveFileName(const foundation::UUID& id);
  // A single path component ending in ".mhtml" (case-sensitive).
  static bool isAcceptableFileName(std::string_view name);
};

// The index document "saved-pages-v1.json".
struct SavedPageIndexDocument {
  static constexpr int version = 1;

  // Sorted keys, no white space, "/" escaped, dates as milliseconds since 1970.
  static std::string encode(const std::vector<SavedPageRecord>& pages);
  // None unless the text is version 1 with every record whole.
  static std::optional<std::vector<SavedPageRecord>> decode(std::string_view text);
};

// Rounded down to a whole millisecond, so it reads back unchanged.
foundation::Date wholeMilliseconds(foundation::Date date);
