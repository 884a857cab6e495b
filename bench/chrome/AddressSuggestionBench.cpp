// Local address suggestions over 10,000 bookmarks and 50,000 history entries:
// the matching per keystroke beside one plain byte-substring scan over the same
// folded strings, in the same run, and the folding done when the lists change.
// Queries that match nothing scan every entry, the worst case per keystroke.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "chrome/suggestions/AddressSuggestionIndex.h"

namespace {

constexpr int bookmarkCount = 10'000;
constexpr int historyCount = 50'000;
constexpr int runs = 20;

foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

template <typename Work>
double bestMilliseconds(Work work) {
  double best = 1e9;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

} // namespace

int main() {
  std::vector<ostrel::BrowserBookmark> bookmarks;
  std::vector<ostrel::BrowserHistoryEntry> history;
  for (int i = 0; i < bookmarkCount; ++i)
    bookmarks.emplace_back(foundation::UUID::random(), fmt::format("Bookmark Title Number {} Ärger", i),
                           url(fmt::format("https://site{}.example/path/to/page-{}.html", i, i)), "", std::nullopt, 0,
                           foundation::Date(0), foundation::Date(0));
  for (int i = 0; i < historyCount; ++i)
    history.emplace_back(foundation::UUID::random(), fmt::format("Visited Page {} – Some News", i),
                         url(fmt::format("https://host{}.example/article/{}?ref=feed", i % 997, i)), 1,
                         foundation::Date(0), std::map<std::int64_t, std::int64_t>{});

  AddressSuggestionIndex index;
  const auto foldStart = std::chrono::steady_clock::now();
  index.setBookmarks(bookmarks);
  index.setHistory(history);
  const double foldMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - foldStart).count();
  // Again, with the process's memory already touched: what a later list change costs.
  const double refoldMs = bestMilliseconds([&] {
    index.setBookmarks(bookmarks);
    index.setHistory(history);
  });
  std::printf("folding %d bookmarks and %d history entries (once per list change): first %.2f ms, again %.2f ms\n",
              bookmarkCount, historyCount, foldMs, refoldMs);

  for (const std::string query : {"zzq", "NUMBER 9999", "news", "h"}) {
    std::size_t rows = 0;
    const double matching = bestMilliseconds([&] { rows = index.matches(query).size(); });
    // The peer: one plain scan of the same folded strings for the same folded query.
    const std::string folded = AddressSuggestionIndex::foldCase(query);
    std::size_t hits = 0;
    const double scan = bestMilliseconds([&] {
      hits = 0;
      for (const auto* list : {&index.bookmarkEntries(), &index.historyEntries()})
        for (const auto& entry : *list)
          hits += entry.foldedTitle.find(folded) != std::string::npos ||
                  entry.foldedAddress.find(folded) != std::string::npos;
    });
    std::printf("query \"%s\": matching %.3f ms (%zu rows) | plain scan %.3f ms (%zu hits) | ratio %.2f\n",
                query.c_str(), matching, rows, scan, hits, scan > 0 ? matching / scan : 0.0);
  }
  return 0;
}
