// The home page's catalog (limit 24) over the largest history a workspace
// keeps, 2,000 entries with 90 daily counts each, against one plain pass
// summing their visit counts in the same run.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "home/HomeShortcutCatalog.h"

namespace {

constexpr int entryCount = 2000;
constexpr int dayCount = 90;
constexpr int runs = 20;

// `ageDays` moves every visit back, so the day windows find nothing and every pass runs.
std::vector<ostrel::BrowserHistoryEntry> makeHistory(foundation::Date now, const foundation::Calendar& calendar,
                                                     int ageDays = 0) {
  std::vector<ostrel::BrowserHistoryEntry> history;
  // With ageDays at 100, the newest day is 100 days before today and the oldest is 189 days before
  // it.
  const std::int64_t today = ostrel::BrowserHistoryEntry::localDay(now, calendar) - ageDays;
  for (int i = 0; i < entryCount; ++i) {
    std::map<std::int64_t, std::int64_t> daily;
    for (int day = 0; day < dayCount; ++day) daily[today - day] = 1 + (i + day) % 3;
    // Sites repeat after 700 entries, so sites 0 to 599 get three pages each and the last hundred
    // get two.
    const auto address = "https://site" + std::to_string(i % 700) + ".example/page/" + std::to_string(i);
    // The visit count of 180 agrees with the daily map: over 90 consecutive days the counts 1, 2
    // and 3 each occur 30 times, which sums to 180. The last visit moves back with the days, so
    // entry 85 with ageDays 100 was last visited 105 days ago.
    history.emplace_back(foundation::UUID::random(), "Page  number " + std::to_string(i),
                         *foundation::URL::parse(address), 180, now.addingTimeInterval(-(ageDays + i % 80) * 86'400.0),
                         std::move(daily));
  }
  return history;
}

// Keeps the fastest run, because interruptions by other work can only add time. The work is called
// afresh each time and must reset its own results.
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
  // The same calendar numbers the days in the history and in the catalog calls, so the two agree
  // on what today is.
  const auto calendar = foundation::Calendar::utc();
  const auto now = foundation::Date::now();
  const auto history = makeHistory(now, calendar);
  std::size_t shown = 0;
  const double catalog =
      bestSeconds([&] { shown = HomeShortcutCatalog::shortcuts({}, history, "en", now, calendar, 24, {}).size(); });
  const auto oldHistory = makeHistory(now, calendar, 100);
  const double everyPass =
      bestSeconds([&] { shown = HomeShortcutCatalog::shortcuts({}, oldHistory, "en", now, calendar, 24, {}).size(); });
  std::int64_t total = 0;
  const double plain = bestSeconds([&] {
    // Reset for each run, so the printed total is that of one pass: 2,000 entries of 180 visits,
    // or 360,000.
    total = 0;
    for (const auto& entry : history)
      for (const auto& [day, count] : entry.dailyVisits) total += count;
  });
  std::printf("shortcuts(limit 24) over %d entries x %d days: %.3f ms, %zu shown (best of %d; target under 5 ms)\n",
              entryCount, dayCount, catalog * 1e3, shown, runs);
  std::printf("the same with every visit 100 days old (all passes run): %.3f ms\n", everyPass * 1e3);
  std::printf("plain pass summing the daily counts: %.3f ms (total %lld)\n", plain * 1e3,
              static_cast<long long>(total));
  std::printf("ratio catalog / plain pass: %.1f (every pass: %.1f)\n", catalog / plain, everyPass / plain);
  return 0;
}
