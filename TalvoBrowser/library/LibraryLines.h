#pragma once
// The lines a library list shows, flattened for a list view that reuses its
// rows: for bookmarks one item per line, or two side by side from 700 points
// of width; for history a day heading before each day's entries.
#include <optional>
#include <string>
#include <vector>

#include "browser-model/BrowserHistoryEntry.h"
#include "library/LibraryLists.h"

struct LibraryLine {
  enum class Kind { bookmarks, dayHeading, historyEntry };

  Kind kind = Kind::bookmarks;
  // Stays the same while the line shows the same things.
  std::string id;
  std::vector<BookmarkListItem> items; // bookmarks: one, or two in a grid
  std::string day;                     // dayHeading
  std::optional<ostrel::BrowserHistoryEntry> entry;
  bool firstGroup = false; // the first heading has no room above it
  int columns = 1;         // a lone item of a two-column line keeps its column's width

  bool operator==(const LibraryLine&) const = default;
};

struct LibraryGrid {
  static constexpr double twoColumnWidth = 700;
  static constexpr int columnSpacing = 18;
  static constexpr int sidePadding = 24;
  static constexpr int groupSpacing = 22;

  // 2 from 700 points of available width, else 1.
  static int columns(double availableWidth);
};

std::vector<LibraryLine> bookmarkLines(const std::vector<BookmarkListItem>& items, int columns);
std::vector<LibraryLine> historyLines(const std::vector<HistoryGroup>& groups);
