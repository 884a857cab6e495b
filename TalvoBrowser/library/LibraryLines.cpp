/*
 * Flattens bookmark items and history groups into single lines, in the order given, and builds
 * each line's id from what it shows.
 */
#include "library/LibraryLines.h"

int LibraryGrid::columns(double availableWidth) { return availableWidth >= twoColumnWidth ? 2 : 1; }

std::vector<LibraryLine> bookmarkLines(const std::vector<BookmarkListItem>& items, int columns) {
  std::vector<LibraryLine> lines;
  // Five items in two columns give lines of two, two and one.
  const std::size_t perLine = columns > 1 ? 2 : 1;
  for (std::size_t at = 0; at < items.size(); at += perLine) {
    LibraryLine line;
    line.columns = columns;
    for (std::size_t i = at; i < items.size() && i < at + perLine; ++i) {
      // A pair's id joins both item ids with a bar, so replacing or swapping either one changes
      // it.
      if (!line.id.empty()) line.id += '|';
      line.id += items[i].id();
      line.items.push_back(items[i]);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<LibraryLine> historyLines(const std::vector<HistoryGroup>& groups) {
  std::vector<LibraryLine> lines;
  for (const auto& group : groups) {
    LibraryLine heading;
    heading.kind = LibraryLine::Kind::dayHeading;
    heading.id = "day-" + group.date;
    heading.day = group.date;
    // Read before the push, so only the first heading sees an empty vector.
    heading.firstGroup = lines.empty();
    lines.push_back(std::move(heading));
    for (const auto& entry : group.entries) {
      LibraryLine line;
      line.kind = LibraryLine::Kind::historyEntry;
      line.id = "history-" + entry.id.uuidString();
      line.entry = entry;
      lines.push_back(std::move(line));
    }
  }
  return lines;
}
