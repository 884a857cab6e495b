/*
 * Checks Calendar's conversions between instants and local fields in UTC, Shanghai and New York,
 * and Date's two epochs, 1970 and 2001. Unknown zones, impossible dates and instants out of range
 * must give an empty result.
 */
#include <gtest/gtest.h>

#include "foundation/Calendar.h"

using namespace foundation;

TEST(CalendarTest, SplitsAnInstantInEachTimeZone) {
  const auto shanghai = Calendar::withTimeZone("Asia/Shanghai");
  const auto newYork = Calendar::withTimeZone("America/New_York");
  ASSERT_TRUE(shanghai && newYork);
  const Date instant(1773100800.5); // 2026-03-10 00:00:00.5 UTC
  const auto utc = Calendar::utc().components(instant);
  ASSERT_TRUE(utc);
  EXPECT_EQ(utc->year, 2026);
  EXPECT_EQ(utc->month, 3);
  EXPECT_EQ(utc->day, 10);
  EXPECT_DOUBLE_EQ(utc->second, 0.5);
  // Weekdays count from 1 for Sunday.
  EXPECT_EQ(utc->weekday, 3); // Tuesday
  EXPECT_EQ(shanghai->components(instant)->day, 10);
  EXPECT_EQ(shanghai->components(instant)->hour, 8);
  EXPECT_EQ(newYork->components(instant)->day, 9);
  EXPECT_EQ(newYork->components(instant)->hour, 20); // daylight time began on 8 March
  EXPECT_EQ(newYork->secondsFromGMT(instant), -4 * 3600);
}

TEST(CalendarTest, BuildsLocalTimesAndStartsOfDay) {
  const auto newYork = Calendar::withTimeZone("America/New_York");
  ASSERT_TRUE(newYork);
  const auto evening = newYork->date(2026, 3, 9, 23, 50);
  ASSERT_TRUE(evening);
  // 23:50 at four hours behind UTC is 03:50 UTC on 10 March: 1773100800 + 13800 seconds.
  EXPECT_DOUBLE_EQ(evening->timeIntervalSince1970(), 1773114600.0);
  EXPECT_EQ(newYork->startOfDay(*evening), newYork->date(2026, 3, 9));
  // The day daylight time starts is 23 hours long.
  const auto start = newYork->startOfDay(*newYork->date(2026, 3, 8, 12));
  // Noon on the 8th is already daylight time while that day's midnight is not, so the start of day
  // must use the offset in force at midnight. Subtracting twelve hours from noon would miss it by
  // one.
  const auto next = newYork->startOfDay(*newYork->date(2026, 3, 9, 12));
  EXPECT_DOUBLE_EQ(next->timeIntervalSince(*start), 23 * 3600.0);
}

TEST(CalendarTest, UnknownZonesAndUnrepresentableInstantsGiveNothing) {
  EXPECT_FALSE(Calendar::withTimeZone("Nowhere/Atlantis"));
  EXPECT_FALSE(Calendar::utc().components(Date(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_FALSE(Calendar::utc().components(Date(1e300)));
  // 30 February is refused, not carried over into March.
  EXPECT_FALSE(Calendar::utc().date(2026, 2, 30));
}

TEST(DateTest, ReferenceDateIsTheStartOf2001) {
  EXPECT_EQ(Date::sinceReferenceDate(60).timeIntervalSince1970(), 978307260.0);
  EXPECT_EQ(Date(978307200).timeIntervalSinceReferenceDate(), 0.0);
  EXPECT_LT(Date(1), Date(2));
  const auto now = Date::now().timeIntervalSince1970();
  // A count from 2001 would be smaller by 978307200 and fall below this bound.
  EXPECT_GT(now, 1.7e9);
}
