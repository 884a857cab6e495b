#pragma once
// One visited address with its lifetime visit count and per-local-day tallies:
// at most three visits count per day, and the last 90 days are kept.
#include <cstdint>
#include <map>
#include <string>

#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "foundation/JsonCoding.h"
#include "foundation/URL.h"
#include "foundation/UUID.h"

namespace ostrel {

struct BrowserHistoryEntry {
  static constexpr std::int64_t maximumDailyVisits = 3;
  static constexpr std::int64_t dailyVisitRetentionDays = 90;

  foundation::UUID id;
  std::string title;
  foundation::URL url;
  std::int64_t visitCount = 0; // counted visits over the whole life; pruning never lowers it
  foundation::Date lastVisitedAt;
  std::map<std::int64_t, std::int64_t> dailyVisits; // local day number → visits counted that day

  BrowserHistoryEntry(foundation::UUID id, std::string title, foundation::URL url, std::int64_t visitCount,
                      foundation::Date lastVisitedAt, std::map<std::int64_t, std::int64_t> dailyVisits);

  // Prunes tallies outside the 90 days ending with the visit's day, sets the
  // title and the last-visit time, then counts the visit unless its day
  // already holds three or more.
  void recordVisit(std::string title, foundation::Date at, const foundation::Calendar& calendar);

  // Days since 1 January 1970 of the date's local (year, month, day) in the
  // calendar's time zone, counted on the proleptic Gregorian calendar.
  static std::int64_t localDay(foundation::Date date, const foundation::Calendar& calendar);
  // Day number of a Gregorian date.
  static std::int64_t dayNumber(std::int64_t year, std::int64_t month, std::int64_t day);

  // Sum of the tallies of the given day and every later day.
  std::int64_t visits(std::int64_t sinceLocalDay) const;

  bool operator==(const BrowserHistoryEntry&) const = default;
};

// "dailyVisits" is always written (an object keyed by decimal day numbers) and
// may be missing or null when read.
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const BrowserHistoryEntry& entry);
BrowserHistoryEntry jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<BrowserHistoryEntry>);

} // namespace ostrel
