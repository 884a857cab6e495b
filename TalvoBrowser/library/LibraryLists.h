#pragma once
// What the library's bookmark and history lists show, as plain functions: the
// open folder's lines in one ordered run, the history filtered by the search
// text and grouped by day, newest group first.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "browser-model/BrowserBookmark.h"
#include "browser-model/BrowserHistoryEntry.h"

// One line of the bookmark list: a folder or a bookmark.
struct BookmarkListItem {
  std::variant<ostrel::BrowserBookmarkFolder, ostrel::BrowserBookmark> value;

  bool isFolder() const { return value.index() == 0; }
  const ostrel::BrowserBookmarkFolder& folder() const { return std::get<0>(value); }
  const ostrel::BrowserBookmark& bookmark() const { return std::get<1>(value); }
  // "folder-<UUID>" or "bookmark-<UUID>".
  std::string id() const;
  std::int64_t sortOrder() const;
  const std::string& title() const;

  bool operator==(const BookmarkListItem&) const = default;
};

// The direct children of the folder (none: the top level), folders and
// bookmarks together, by sort order, then by name; equal items keep their
// order, folders before bookmarks.
std::vector<BookmarkListItem> visibleBookmarkItems(const std::vector<ostrel::BrowserBookmark>& bookmarks,
                                                   const std::vector<ostrel::BrowserBookmarkFolder>& folders,
                                                   const std::optional<foundation::UUID>& currentFolderID);

// The first `limit` entries in the order given; all without a limit.
std::vector<ostrel::BrowserHistoryEntry> visibleHistory(const std::vector<ostrel::BrowserHistoryEntry>& history,
                                                        std::optional<std::int64_t> limit);

// Case-insensitive containment, the same in every process locale (a Turkish
// locale included): both sides under Unicode default case folding.
bool caseInsensitiveContains(std::string_view text, std::string_view query);

// The query is the search text trimmed of white space; an empty one keeps
// everything. Otherwise the entries whose title or address holds it.
std::vector<ostrel::BrowserHistoryEntry> filteredHistory(const std::vector<ostrel::BrowserHistoryEntry>& history,
                                                         std::string_view searchText);

// The calendar and zone day keys are read in: the user's locale (its own
// calendar, not always Gregorian) and time zone when left empty.
struct DayKeyCalendar {
  std::string locale;   // an ICU locale id, "ja_JP@calendar=japanese"
  std::string timeZone; // an Olson id, "Asia/Tokyo"

  static DayKeyCalendar current();
};

// "%04d-%02d-%02d" of the calendar's year, month and day; a missing field is 0.
std::string dayKey(foundation::Date date, const DayKeyCalendar& calendar);

struct HistoryGroup {
  std::string date; // the day key
  std::vector<ostrel::BrowserHistoryEntry> entries;

  bool operator==(const HistoryGroup&) const = default;
};

// One group per day key, entries in the order given; groups by the visit time
// of their first entry, latest first.
std::vector<HistoryGroup> groupedHistory(const std::vector<ostrel::BrowserHistoryEntry>& filtered,
                                         const DayKeyCalendar& calendar);
