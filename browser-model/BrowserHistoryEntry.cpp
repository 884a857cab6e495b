/*
 * Counts visits to one address by local calendar day and over its lifetime, and stores the result
 * as JSON. A visit's date becomes a day number, which is the key into an ordered map; that order
 * lets pruning and range sums work from a bound instead of testing each entry. The lifetime count
 * is kept apart from the tallies, so dropping old days leaves it alone.
 */
#include "browser-model/BrowserHistoryEntry.h"

#include <limits>

namespace ostrel {
namespace {
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // Two numbers of opposite sign cannot overflow, so on overflow the sign of b alone tells which
  // limit was passed.
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}
} // namespace

BrowserHistoryEntry::BrowserHistoryEntry(foundation::UUID id, std::string title, foundation::URL url,
                                         std::int64_t visitCount, foundation::Date lastVisitedAt,
                                         std::map<std::int64_t, std::int64_t> dailyVisits)
    : id(id),
      title(std::move(title)),
      url(std::move(url)),
      visitCount(visitCount),
      lastVisitedAt(lastVisitedAt),
      dailyVisits(std::move(dailyVisits)) {}

std::int64_t BrowserHistoryEntry::dayNumber(std::int64_t year, std::int64_t month, std::int64_t day) {
  // Years are counted from March, so a leap day falls at the year's end and shifts no later month.
  // For 1 January 1970, y is 1969, era 4, yoe 369, mp 10, doy 306 and doe 135080; 4 * 146097 +
  // 135080 - 719468 gives 0.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  // Division truncates toward zero, so negative years are shifted first to round down: y = -1
  // gives era -1 and yoe 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = month > 2 ? month - 3 : month + 9;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::int64_t BrowserHistoryEntry::localDay(foundation::Date date, const foundation::Calendar& calendar) {
  const auto components = calendar.components(date);
  // A date the calendar cannot split into parts gets day 0.
  if (!components) return dayNumber(1970, 1, 1);
  return dayNumber(components->year, components->month, components->day);
}

void BrowserHistoryEntry::recordVisit(std::string newTitle, foundation::Date at, const foundation::Calendar& calendar) {
  const std::int64_t today = localDay(at, calendar);
  // The visit's own day is one of the 90: for day 20000 the oldest kept is 19911.
  const std::int64_t oldestKept = today - dailyVisitRetentionDays + 1;
  dailyVisits.erase(dailyVisits.begin(), dailyVisits.lower_bound(oldestKept));
  // Days after the visit's day can exist when the clock was set back; they go too.
  dailyVisits.erase(dailyVisits.upper_bound(today), dailyVisits.end());

  title = std::move(newTitle);
  lastVisitedAt = at;

  const auto it = dailyVisits.find(today);
  const std::int64_t counted = it == dailyVisits.end() ? 0 : it->second;
  // The title and time above are already updated, so a visit over the limit still refreshes them.
  if (counted >= maximumDailyVisits) return;
  dailyVisits[today] = counted + 1;
  visitCount = saturatingAdd(visitCount, 1);
}

std::int64_t BrowserHistoryEntry::visits(std::int64_t sinceLocalDay) const {
  std::int64_t sum = 0;
  for (auto it = dailyVisits.lower_bound(sinceLocalDay); it != dailyVisits.end(); ++it) {
    sum = saturatingAdd(sum, it->second);
  }
  return sum;
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const BrowserHistoryEntry& entry) {
  auto object = encoder.object();
  object.encode("id", entry.id);
  object.encode("title", entry.title);
  object.encode("url", entry.url);
  object.encode("visitCount", entry.visitCount);
  object.encode("lastVisitedAt", entry.lastVisitedAt);
  object.encode("dailyVisits", entry.dailyVisits);
  return object.take();
}

BrowserHistoryEntry jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<BrowserHistoryEntry>) {
  const auto id = decoder.decode<foundation::UUID>("id");
  auto title = decoder.decode<std::string>("title");
  auto url = decoder.decode<foundation::URL>("url");
  const auto visitCount = decoder.decode<std::int64_t>("visitCount");
  const auto lastVisitedAt = decoder.decode<foundation::Date>("lastVisitedAt");
  auto daily = decoder.decodeIfPresent<std::map<std::int64_t, std::int64_t>>("dailyVisits").value_or(
      std::map<std::int64_t, std::int64_t>{});
  return BrowserHistoryEntry(id, std::move(title), std::move(url), visitCount, lastVisitedAt, std::move(daily));
}

} // namespace ostrel
