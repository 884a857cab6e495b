/*
 * Exercises JSON encoding and decoding through a sample struct, dates, integer-keyed maps and
 * URLs. The struct takes part through two free functions in its own namespace, jsonEncode and
 * jsonDecode, which encodeToJson and decodeFromJson reach without registration. Failures come back
 * as values that carry a kind and the path of the offending member.
 */
#include <gtest/gtest.h>

#include "foundation/JsonCoding.h"

#include <fmt/core.h>

#include <random>

using namespace foundation;

namespace sample {
// jsonDecode fills this aggregate by position, so the order of the members must match the order of
// its initializers.
struct Item {
  std::string name;
  std::int64_t count = 0;
  std::optional<double> ratio;
  std::vector<UUID> ids;
  bool operator==(const Item&) const = default;
};

// Argument-dependent lookup finds this through Item's namespace, so it must stay in sample.
// Members are written in the order of the encode calls. The extra "tag" for one special name sends
// a string literal through encode.
Json jsonEncode(const JsonEncoder& encoder, const Item& item) {
  auto object = encoder.object();
  object.encode("name", item.name);
  object.encode("count", item.count);
  object.encodeIfPresent("ratio", item.ratio);
  object.encode("ids", item.ids);
  if (item.name == "tagged") object.encode("tag", "literal");
  return object.take();
}

// The unnamed type_identity argument holds no data: it selects the overload and brings namespace
// sample into the lookup. Braced initializers run left to right, so the fields are read in the
// order written.
Item jsonDecode(const JsonDecoder& decoder, std::type_identity<Item>) {
  return Item{decoder.decode<std::string>("name"), decoder.decode<std::int64_t>("count"),
              decoder.decodeIfPresent<double>("ratio"), decoder.decode<std::vector<UUID>>("ids")};
}
} // namespace sample

TEST(JsonCoding, EncodesFieldsInOrderAndLeavesAbsentOptionalsOut) {
  const auto id = *UUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  const sample::Item item{"a", 3, std::nullopt, {id}};
  const auto json = encodeToJson(item);
  ASSERT_TRUE(json);
  // The absent ratio leaves no member at all, not a null, and the UUID is written in capitals
  // although it was parsed from small letters.
  EXPECT_EQ(jsonText(*json), R"({"name":"a","count":3,"ids":["E621E1F8-C36C-495A-93FC-0C247A3E6E5F"]})");
  EXPECT_EQ(decodeFromJson<sample::Item>(*json), item);
  EXPECT_EQ(jsonText(withSortedKeys(*json)),
            R"({"count":3,"ids":["E621E1F8-C36C-495A-93FC-0C247A3E6E5F"],"name":"a"})");
}

TEST(JsonCoding, StringLiteralsEncodeAsStrings) {
  const sample::Item item{"tagged", 0, std::nullopt, {}};
  // A literal is a char pointer, which C++ converts to bool without a cast, so an overload for
  // bool could turn it into true.
  EXPECT_EQ((*encodeToJson(item))["tag"], "literal");
}

TEST(JsonCoding, DecodersCheckTypesExactlyAndNameThePath) {
  struct Case {
    const char* text;
    DecodingError::Kind kind;
    const char* path;
  };
  using K = DecodingError::Kind;
  // Quoted numbers and booleans are not converted to integers. 18446744073709551615 is a whole
  // number but too large for int64, hence dataCorrupted and not typeMismatch. A missing member and
  // a null one are different kinds. The path is empty when the document as a whole is at fault.
  const Case cases[] = {
      {R"({"name":"a","count":1.5,"ids":[]})", K::typeMismatch, "count"},
      {R"({"name":"a","count":"3","ids":[]})", K::typeMismatch, "count"},
      {R"({"name":"a","count":true,"ids":[]})", K::typeMismatch, "count"},
      {R"({"name":"a","count":18446744073709551615,"ids":[]})", K::dataCorrupted, "count"},
      {R"({"name":"a","ids":[]})", K::keyNotFound, "count"},
      {R"({"name":null,"count":1,"ids":[]})", K::valueNotFound, "name"},
      {R"({"name":"a","count":1,"ratio":"0.5","ids":[]})", K::typeMismatch, "ratio"},
      {R"({"name":"a","count":1,"ids":["nope"]})", K::dataCorrupted, "ids[0]"},
      {R"({"name":"a","count":1,"ids":{}})", K::typeMismatch, "ids"},
      {R"([1,2])", K::typeMismatch, ""},
      {R"({"name":"a","count":1,)", K::dataCorrupted, ""},
      {"", K::dataCorrupted, ""},
  };
  for (const auto& c : cases) {
    const auto result = decodeFromJsonText<sample::Item>(c.text);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error().kind, c.kind) << c.text << " " << result.error().description();
    EXPECT_EQ(result.error().path, c.path) << c.text;
  }
}

TEST(JsonCoding, WholeNumbersAndNullOptionalsAreAccepted) {
  // 2.0 has no fraction and so passes as an integer, a null optional reads as absent, and the
  // unknown member "extra" is ignored.
  const auto item = decodeFromJsonText<sample::Item>(R"({"name":"a","count":2.0,"ratio":null,"ids":[],"extra":1})");
  ASSERT_TRUE(item) << item.error().description();
  EXPECT_EQ(item->count, 2);
  EXPECT_FALSE(item->ratio);
  EXPECT_EQ(decodeFromJsonText<sample::Item>(R"({"name":"a","count":1,"ratio":1,"ids":[]})")->ratio, 1.0);
}

TEST(JsonCoding, NonFiniteNumbersCannotBeEncoded) {
  const sample::Item item{"a", 1, std::numeric_limits<double>::quiet_NaN(), {}};
  const auto json = encodeToJson(item);
  ASSERT_FALSE(json);
  EXPECT_EQ(json.error().path, "ratio");
}

TEST(JsonCoding, DatesFollowTheChosenCoding) {
  const Date date(978307260.25);
  // The default coding counts from the start of 2001: 978307260.25 - 978307200 = 60.25.
  EXPECT_EQ(*encodeToJson(date), Json(60.25));
  EXPECT_EQ(*encodeToJson(date, {DateCoding::secondsSince1970}), Json(978307260.25));
  EXPECT_EQ(*encodeToJson(date, {DateCoding::millisecondsSince1970}), Json(978307260250.0));
  EXPECT_EQ(*encodeToJson(Date(978307260), {DateCoding::iso8601}), Json("2001-01-01T00:01:00Z"));
  for (auto coding :
       {DateCoding::secondsSinceReferenceDate, DateCoding::secondsSince1970, DateCoding::millisecondsSince1970}) {
    // Exact comparison works because a quarter second has an exact binary form, also when scaled
    // to milliseconds.
    EXPECT_EQ(decodeFromJson<Date>(*encodeToJson(date, {coding}), {coding}), date);
  }
  // 08:01 at eight hours ahead of UTC is 00:01 UTC, one minute into 2001.
  EXPECT_EQ(decodeFromJson<Date>(Json("2001-01-01T08:01:00+08:00"), {DateCoding::iso8601}), Date(978307260));
  EXPECT_FALSE(decodeFromJson<Date>(Json("yesterday"), {DateCoding::iso8601}));
  EXPECT_FALSE(decodeFromJson<Date>(Json("60")));
  // Stores write dates as 64-bit millisecond counts: a stored time past one is refused, not cast.
  for (auto coding :
       {DateCoding::secondsSinceReferenceDate, DateCoding::secondsSince1970, DateCoding::millisecondsSince1970}) {
    // A signed 64-bit count ends near 9.22e18, so 1e19 is too large even when it is already in
    // milliseconds.
    for (const double far : {1e300, -1e300, 1e19, -1e19})
      EXPECT_FALSE(decodeFromJson<Date>(Json(far), {coding})) << far;
  }
  EXPECT_TRUE(decodeFromJson<Date>(Json(9.2e15), {DateCoding::millisecondsSince1970}));
}

namespace {
// Days from 1970-01-01 to the given proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before. 1970-01-01 becomes year 1969, era 4, year of era 369, day of year 306 and day of
  // era 135080; 4 * 146097 + 135080 - 719468 = 0.
  year -= month <= 2;
  // Subtracting 399 makes the division round down for negative years: year -1 gives era -1 and
  // year of era 399.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  // March becomes month 0 and February month 11; adding -3 to an unsigned month wraps around to
  // the right result. The fraction gives the days before the month: 31 for April, 61 for May.
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}
} // namespace

TEST(JsonCoding, Iso8601DatesRoundTripOverEveryYear) {
  constexpr std::int64_t day = 86400;
  // The fixed seed makes each run test the same instants.
  std::mt19937_64 random(39);
  for (int year = 1; year <= 9999; ++year) {
    const std::int64_t first = daysFromCivil(year, 1, 1) * day;
    const std::int64_t last = daysFromCivil(year + 1, 1, 1) * day - 1;
    // The remainder stays below last - first, so this instant lies in the year and before its last
    // second.
    const std::int64_t inside = first + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(last - first));
    for (const std::int64_t seconds : {first, inside, last}) {
      const Date date(static_cast<double>(seconds));
      const auto json = encodeToJson(date, {DateCoding::iso8601});
      ASSERT_TRUE(json) << year;
      const std::string text = json->get<std::string>();
      // Years below 1000 must be padded to four digits: year 7 starts with "0007-".
      EXPECT_EQ(text.substr(0, 5), fmt::format("{:04}-", year)) << text;
      EXPECT_EQ(decodeFromJson<Date>(*json, {DateCoding::iso8601}), date) << text;
    }
  }
  EXPECT_EQ(*encodeToJson(Date(static_cast<double>(daysFromCivil(999, 12, 31) * day + day - 1)), {DateCoding::iso8601}),
            Json("0999-12-31T23:59:59Z"));
  // Outside the years four digits can write: an error, not a wrong text.
  for (const double seconds : {static_cast<double>(daysFromCivil(1, 1, 1) * day - 1),
                               static_cast<double>(daysFromCivil(10000, 1, 1) * day), 1e300, -1e300}) {
    EXPECT_FALSE(encodeToJson(Date(seconds), {DateCoding::iso8601})) << seconds;
  }
}

TEST(JsonCoding, IntegerKeyedMapsUseDecimalMemberNames) {
  const std::map<std::int64_t, std::int64_t> days = {{-1, 2}, {20522, 3}};
  const auto json = encodeToJson(days);
  // JSON member names are strings, so the keys are written as decimal text; the map's numeric
  // order puts -1 first.
  EXPECT_EQ(jsonText(*json), R"({"-1":2,"20522":3})");
  EXPECT_EQ((decodeFromJson<std::map<std::int64_t, std::int64_t>>(*json)), days);
  const auto bad = decodeFromJsonText<std::map<std::int64_t, std::int64_t>>(R"({"x1":2})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().path, "x1");
  EXPECT_FALSE((decodeFromJsonText<std::map<std::int64_t, std::int64_t>>(R"({"1":2.5})")));
}

TEST(JsonCoding, URLsAreCheckedStrictly) {
  // The URL keeps its spelling: neither scheme nor host is lowercased.
  EXPECT_EQ(decodeFromJson<URL>(Json("HTTPS://A.b/x"))->string(), "HTTPS://A.b/x");
  const auto bad = decodeFromJson<URL>(Json("https://a b"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, DecodingError::Kind::dataCorrupted);
}
