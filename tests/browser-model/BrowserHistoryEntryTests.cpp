/*
 * Exercises the per-day visit tallies of a history entry. Recording a visit turns its time into a
 * day number in the given calendar, drops tallies outside the window ending on that day, and
 * counts the visit unless the day has reached its cap of three. The lifetime count rises only with
 * a counted visit, while the title and last-visited time are updated either way. Further tests
 * cover the day numbering, the saturating sums and the JSON form.
 */
#include <gtest/gtest.h>

#include "browser-model/BrowserHistoryEntry.h"

using namespace ostrel;
using foundation::Calendar;
using foundation::Date;
using foundation::URL;
using foundation::UUID;
using Days = std::map<std::int64_t, std::int64_t>;

namespace {
// The title "old" and a last visit at Date(0) are placeholders that a recorded visit must
// overwrite.
BrowserHistoryEntry makeEntry(std::int64_t visitCount, Days days) {
  return BrowserHistoryEntry(UUID(), "old", *URL::parse("https://a.b/"), visitCount, Date(0), std::move(days));
}

Date utc(int year, int month, int day, int hour, int minute) { return *Calendar::utc().date(year, month, day, hour, minute); }
} // namespace

TEST(BrowserHistoryEntryTest, WorkedExample) {
  const auto calendar = Calendar::utc();
  // The lifetime count is independent of the tallies: it starts at 5 although they add up to 6.
  auto entry = makeEntry(5, {{20427, 2}, {20433, 1}, {20521, 3}});
  struct Step {
    Date at;
    Days days;
    std::int64_t visitCount;
  };
  // On day 20522 the oldest day kept is 20522 - 89 = 20433, so 20427 goes at once. The third visit
  // fills the day, and the fourth changes neither tally nor count. Ten minutes past the next
  // midnight the window starts at 20434, so 20433 goes and a new tally begins.
  const Step steps[] = {
      {utc(2026, 3, 10, 9, 0), {{20433, 1}, {20521, 3}, {20522, 1}}, 6},
      {utc(2026, 3, 10, 10, 0), {{20433, 1}, {20521, 3}, {20522, 2}}, 7},
      {utc(2026, 3, 10, 11, 0), {{20433, 1}, {20521, 3}, {20522, 3}}, 8},
      {utc(2026, 3, 10, 12, 0), {{20433, 1}, {20521, 3}, {20522, 3}}, 8},
      {utc(2026, 3, 11, 0, 10), {{20521, 3}, {20522, 3}, {20523, 1}}, 9},
  };
  int n = 0;
  for (const auto& step : steps) {
    const std::string title = "title " + std::to_string(++n);
    entry.recordVisit(title, step.at, calendar);
    EXPECT_EQ(entry.dailyVisits, step.days) << "step " << n;
    EXPECT_EQ(entry.visitCount, step.visitCount) << "step " << n;
    EXPECT_EQ(entry.title, title); // also on a capped visit
    EXPECT_EQ(entry.lastVisitedAt, step.at);
  }
  // The argument is the first day to include, and tallies from there on are summed: 3 + 1 = 4 from
  // 20522, and 3 + 3 + 1 = 7 from 20500.
  EXPECT_EQ(entry.visits(20522), 4);
  EXPECT_EQ(entry.visits(20500), 7);
  EXPECT_EQ(entry.visits(20524), 0);
}

TEST(BrowserHistoryEntryTest, LocalDayNumbers) {
  const auto calendar = Calendar::utc();
  EXPECT_EQ(BrowserHistoryEntry::localDay(utc(1970, 1, 1, 0, 0), calendar), 0);
  // One minute before the epoch must be day -1; rounding towards zero would give day 0 to both
  // sides of that midnight.
  EXPECT_EQ(BrowserHistoryEntry::localDay(utc(1969, 12, 31, 23, 59), calendar), -1);
  EXPECT_EQ(BrowserHistoryEntry::localDay(utc(2000, 2, 29, 12, 0), calendar), 11016);
  EXPECT_EQ(BrowserHistoryEntry::localDay(utc(2026, 3, 10, 0, 0), calendar), 20522);
  EXPECT_EQ(BrowserHistoryEntry::dayNumber(1600, 3, 1), -135080);
  const auto shanghai = *Calendar::withTimeZone("Asia/Shanghai");
  // Midnight on 1 January 1970 in Shanghai is still 31 December in UTC, yet it is day 0, because
  // the calendar's own date is numbered and not the elapsed UTC time.
  EXPECT_EQ(BrowserHistoryEntry::localDay(*shanghai.date(1970, 1, 1), shanghai), 0);
  EXPECT_EQ(BrowserHistoryEntry::localDay(shanghai.date(1970, 1, 1)->addingTimeInterval(-1), shanghai), -1);
  // An instant no calendar can split counts as 1 January 1970.
  EXPECT_EQ(BrowserHistoryEntry::localDay(Date(std::numeric_limits<double>::infinity()), calendar), 0);
}

TEST(BrowserHistoryEntryTest, MidnightSplitsDaysInTheCalendarsOwnTimeZone) {
  const auto shanghai = *Calendar::withTimeZone("Asia/Shanghai");
  const auto newYork = *Calendar::withTimeZone("America/New_York");
  // The two instants are twenty minutes apart. In Shanghai they straddle midnight, but in New York
  // they are 11:50 and 12:10 on 9 March, so the same visits give two days of one or one day of
  // two.
  const Date beforeMidnight = *shanghai.date(2026, 3, 9, 23, 50);
  const Date afterMidnight = *shanghai.date(2026, 3, 10, 0, 10);
  ASSERT_DOUBLE_EQ(afterMidnight.timeIntervalSince(beforeMidnight), 1200);

  auto inShanghai = makeEntry(0, {});
  inShanghai.recordVisit("t", beforeMidnight, shanghai);
  inShanghai.recordVisit("t", afterMidnight, shanghai);
  EXPECT_EQ(inShanghai.dailyVisits, (Days{{20521, 1}, {20522, 1}}));

  auto inNewYork = makeEntry(0, {});
  inNewYork.recordVisit("t", beforeMidnight, newYork);
  inNewYork.recordVisit("t", afterMidnight, newYork);
  EXPECT_EQ(inNewYork.dailyVisits, (Days{{20521, 2}}));
  EXPECT_EQ(inNewYork.visitCount, 2);
}

TEST(BrowserHistoryEntryTest, KeepsNinetyDaysAndFollowsAClockSetBack) {
  const auto calendar = Calendar::utc();
  const std::int64_t today = 20522;
  // The tallies sit just outside the window, on its oldest day, and in the future. Only today - 89
  // survives, as days later than the visit are dropped too.
  auto entry = makeEntry(10, {{today - 90, 1}, {today - 89, 2}, {today + 5, 3}});
  entry.recordVisit("t", utc(2026, 3, 10, 8, 0), calendar);
  EXPECT_EQ(entry.dailyVisits, (Days{{today - 89, 2}, {today, 1}}));
  EXPECT_EQ(entry.visitCount, 11); // pruning never lowers the lifetime count

  // A visit dated 5 March falls on today - 5, so both existing tallies are now in the future and
  // vanish. The last-visited time follows the clock backwards, while the lifetime count still
  // rises from 4 to 5.
  auto setBack = makeEntry(4, {{today, 3}, {today + 1, 1}});
  setBack.lastVisitedAt = utc(2026, 3, 11, 9, 0);
  setBack.recordVisit("t", utc(2026, 3, 5, 9, 0), calendar);
  EXPECT_EQ(setBack.dailyVisits, (Days{{today - 5, 1}}));
  EXPECT_EQ(setBack.lastVisitedAt, utc(2026, 3, 5, 9, 0));
  EXPECT_EQ(setBack.visitCount, 5);
}

TEST(BrowserHistoryEntryTest, AnOversizedDecodedTallyBlocksCountingThatDay) {
  // A tally of 7 is already above the cap: it is neither trimmed to 3 nor raised, and the lifetime
  // count stays put.
  auto entry = makeEntry(7, {{20522, 7}});
  entry.recordVisit("t", utc(2026, 3, 10, 8, 0), Calendar::utc());
  EXPECT_EQ(entry.dailyVisits, (Days{{20522, 7}}));
  EXPECT_EQ(entry.visitCount, 7);
  EXPECT_EQ(entry.visits(20522), 7);
  EXPECT_EQ(entry.visits(30000), 0);

  auto huge = makeEntry(std::numeric_limits<std::int64_t>::max(), {{1, std::numeric_limits<std::int64_t>::max()}, {2, 5}});
  EXPECT_EQ(huge.visits(0), std::numeric_limits<std::int64_t>::max()); // sums saturate instead of overflowing
  // This visit falls on day 2, whose tally of 5 is past the cap, so it is not counted and the
  // total stays at the maximum.
  huge.recordVisit("t", utc(1970, 1, 3, 0, 0), Calendar::utc());
  EXPECT_EQ(huge.visitCount, std::numeric_limits<std::int64_t>::max());
}

TEST(BrowserHistoryEntryTest, Coding) {
  const auto id = *UUID::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  const BrowserHistoryEntry entry(id, "T", *URL::parse("https://a.b/"), 3, Date::sinceReferenceDate(10),
                                  {{-2, 1}, {20522, 2}});
  // Day numbers become string keys, as JSON objects require, and negative days keep their sign.
  const auto json = foundation::encodeToJson(entry);
  EXPECT_EQ(foundation::jsonText(*json),
            R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"T","url":"https://a.b/","visitCount":3,)"
            R"("lastVisitedAt":10.0,"dailyVisits":{"-2":1,"20522":2}})");
  EXPECT_EQ(foundation::decodeFromJson<BrowserHistoryEntry>(*json), entry);

  const BrowserHistoryEntry empty(id, "T", *URL::parse("https://a.b/"), 0, Date::sinceReferenceDate(0), {});
  // An empty tally map is still written, although decoding also accepts its absence or null.
  EXPECT_TRUE(foundation::encodeToJson(empty)->contains("dailyVisits"));

  const std::string base = R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"T","url":"https://a.b/","lastVisitedAt":0)";
  for (const char* days : {"", R"(,"dailyVisits":null)"}) {
    const auto decoded = foundation::decodeFromJsonText<BrowserHistoryEntry>(base + R"(,"visitCount":1)" + days + "}");
    ASSERT_TRUE(decoded) << decoded.error().description();
    EXPECT_TRUE(decoded->dailyVisits.empty());
  }
  // Unlike dailyVisits, visitCount has no default, so leaving it out fails the decode.
  EXPECT_FALSE(foundation::decodeFromJsonText<BrowserHistoryEntry>(base + "}"));
  EXPECT_FALSE(foundation::decodeFromJsonText<BrowserHistoryEntry>(base + R"(,"visitCount":1,"dailyVisits":{"x":1}})"));
  EXPECT_FALSE(foundation::decodeFromJsonText<BrowserHistoryEntry>(base + R"(,"visitCount":1,"dailyVisits":[1]})"));
  EXPECT_FALSE(foundation::decodeFromJsonText<BrowserHistoryEntry>(base + R"(,"visitCount":1.5})"));
}
