// Each keystroke of the history search filters and groups 2,000 entries for a
// 3-letter query: timed against a plain byte-wise search of the same titles
// and addresses in the same run. Ordering the 5,000 items of one folder.
// Targets: under 2 ms and under 5 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "library/LibraryLists.h"

namespace {

constexpr int entryCount = 2000;
constexpr int folderItemCount = 5000;
constexpr int runs = 30;
constexpr const char* query = "Doc";

// Runs the work 30 times and keeps the shortest time, since outside interruptions only ever
// lengthen a run. The starting value of 1e9 seconds is simply larger than any real measurement.
template <typename Work>
double bestSeconds(Work work) {
  double best = 1e9;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

} // namespace

int main() {
  std::vector<ostrel::BrowserHistoryEntry> history;
  const auto now = foundation::Date::now();
  for (int i = 0; i < entryCount; ++i) {
    // Every seventh address ends in /docs, 286 of the 2,000, and the others end in /page.
    const auto address = "https://site" + std::to_string(i % 300) + ".example/articles/" + std::to_string(i) +
                         (i % 7 == 0 ? "/docs" : "/page");
    // Visits lie half an hour apart, 48 to a day, so the 2,000 entries reach back about 42 days
    // and the grouping has many days to build.
    history.emplace_back(foundation::UUID::random(), "Article number " + std::to_string(i) + " about things",
                         *foundation::URL::parse(address), 1, now.addingTimeInterval(-i * 1800.0),
                         std::map<std::int64_t, std::int64_t>{});
  }
  // Made once, outside the timed work, and shared by both grouping measurements.
  const auto calendar = DayKeyCalendar::current();
  std::size_t groups = 0;
  // One keystroke costs both steps, so the filter and the grouping are timed together.
  const double search = bestSeconds([&] { groups = groupedHistory(filteredHistory(history, query), calendar).size(); });
  std::size_t plainMatches = 0;
  const std::string needle = query;
  const double plain = bestSeconds([&] {
    plainMatches = 0;
    for (const auto& entry : history)
      if (entry.title.find(needle) != std::string::npos || entry.url.string().find(needle) != std::string::npos)
        ++plainMatches;
  });
  // Every entry matches an empty query: the grouping alone, for all 2,000.
  const double groupAll = bestSeconds([&] { groups = groupedHistory(filteredHistory(history, ""), calendar).size(); });

  std::vector<ostrel::BrowserBookmark> bookmarks;
  // All the bookmarks carry this one folder id, so asking for that folder involves the full 5,000.
  const auto folder = foundation::UUID::random();
  // As 7919 shares no factor with 5,000, the titles are all different but come in scrambled order:
  // 0, 2919, 838 and so on. The number i % 50 repeats instead, with 100 items for each value from
  // 0 to 49.
  for (int i = 0; i < folderItemCount; ++i)
    bookmarks.emplace_back(foundation::UUID::random(), "Bookmark " + std::to_string((i * 7919) % folderItemCount),
                           *foundation::URL::parse("https://example.com/" + std::to_string(i)), "", folder, i % 50,
                           now, now);
  std::size_t ordered = 0;
  const double ordering = bestSeconds([&] { ordered = visibleBookmarkItems(bookmarks, {}, folder).size(); });

  std::printf("history search (%d entries, \"%s\"): %.3f ms  (plain byte search %.3f ms, ratio %.1f)\n", entryCount,
              query, search * 1e3, plain * 1e3, search / plain);
  std::printf("history grouping of all %d entries: %.3f ms (%zu days)\n", entryCount, groupAll * 1e3, groups);
  std::printf("ordering %d items of one folder: %.3f ms (%zu items)\n", folderItemCount, ordering * 1e3, ordered);
  // The measurements are in seconds, so 0.002 and 0.005 are the 2 ms and 5 ms targets.
  std::printf("targets: search under 2 ms: %s; ordering under 5 ms: %s\n", search < 0.002 ? "met" : "MISSED",
              ordering < 0.005 ? "met" : "MISSED");
  return plainMatches == 0 ? 1 : 0;
}
