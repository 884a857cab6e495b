/*
 * Pins how a download record and its status travel through JSON. A small record and its matching
 * JSON text serve as the shared base: tests compare them directly, or copy one and change a single
 * part to see whether decoding still succeeds. Required keys must be present and correctly typed,
 * optional ones may be absent or null, and status strings must match exactly.
 */
#include <gtest/gtest.h>

#include "browser-model/BrowserDownloadRecord.h"

using namespace ostrel;
using foundation::Date;
using foundation::decodeFromJson;
using foundation::decodeFromJsonText;
using foundation::encodeToJson;
using foundation::jsonText;
using foundation::URL;
using foundation::UUID;

namespace {
const std::string idText = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

// Must stay in step with minimalJson below, since tests compare the two in both directions. The
// values 0.5 and 100.25 are exact in binary, so their printed form is predictable.
BrowserDownloadRecord minimalRecord() {
  return BrowserDownloadRecord(*UUID::parse(idText), "file.zip", *URL::parse("https://a.b/file.zip"), std::nullopt,
                               0.5, std::nullopt, std::nullopt, BrowserDownloadStatus::downloading,
                               Date::sinceReferenceDate(100.25), std::nullopt, std::nullopt);
}

const std::string minimalJson = R"({"id":")" + idText +
                                R"(","fileName":"file.zip","sourceURL":"https://a.b/file.zip","progress":0.5,)"
                                R"("status":"downloading","createdAt":100.25})";
} // namespace

TEST(BrowserDownloadStatusTest, RawValuesAreExact) {
  for (auto status : {BrowserDownloadStatus::downloading, BrowserDownloadStatus::paused, BrowserDownloadStatus::completed,
                      BrowserDownloadStatus::failed, BrowserDownloadStatus::cancelled, BrowserDownloadStatus::fileRemoved}) {
    EXPECT_EQ(downloadStatusFromRaw(toRaw(status)), status);
  }
  // Near misses in case, spelling, separator and trailing space are refused, so matching is exact
  // with no trimming or normalising.
  for (const char* bad : {"Completed", "canceled", "file_removed", "", "paused "}) EXPECT_FALSE(downloadStatusFromRaw(bad)) << bad;
}

TEST(BrowserDownloadRecordTest, AbsentOptionalsLeaveTheirKeysOut) {
  EXPECT_EQ(jsonText(*encodeToJson(minimalRecord())), minimalJson);

  const auto plain = decodeFromJsonText<BrowserDownloadRecord>(minimalJson);
  ASSERT_TRUE(plain) << plain.error().description();
  EXPECT_EQ(*plain, minimalRecord());
  auto withNulls = minimalJson;
  // Drops the closing brace so that more keys can be appended; the added text ends with its own.
  // The unknown key "extra" must be ignored rather than rejected.
  withNulls.pop_back();
  withNulls +=
      R"(,"mimeType":null,"bytesDownloaded":null,"totalBytes":null,"localFileName":null,"errorDescription":null,"resumeValidator":null,"failureReason":null,"extra":1})";
  EXPECT_EQ(decodeFromJsonText<BrowserDownloadRecord>(withNulls), minimalRecord());
}

TEST(BrowserDownloadRecordTest, RoundTripsEveryField) {
  auto record = minimalRecord();
  // The values are chosen to strain the encoding: non-ASCII text, a percent-escaped URL, byte
  // counts beyond 32 bits, and 0.1 + 0.2, which is not the same double as 0.3 and so needs its
  // full precision written out.
  record = BrowserDownloadRecord(UUID(), "ü report.pdf", *URL::parse("https://a.b/r%20eport.pdf?x=1"),
                                 std::string("application/pdf"), 0.1 + 0.2, 1234567890123, 9876543210987,
                                 BrowserDownloadStatus::failed, Date(1773100800.123456), std::string("ü report.pdf"),
                                 std::string("The network connection was lost."));
  // These two fields are not constructor arguments here, so they are set afterwards; without that
  // the round trip would not exercise them.
  record.resumeValidator = "\"v1-ü\"";
  record.failureReason = "cannotConnect";
  for (auto coding : {foundation::DateCoding::secondsSince1970, foundation::DateCoding::millisecondsSince1970}) {
    const auto json = encodeToJson(record, {coding});
    ASSERT_TRUE(json);
    const auto text = jsonText(*json);
    const auto back = decodeFromJsonText<BrowserDownloadRecord>(text, {coding});
    ASSERT_TRUE(back) << back.error().description();
    EXPECT_EQ(back->progress, record.progress);
    EXPECT_EQ(back->totalBytes, record.totalBytes);
    // Whole-record equality includes the fractional creation date, and scaling that to
    // milliseconds and back can change its last bits. It is therefore required only for seconds,
    // while the milliseconds pass compares the fields that hold no date.
    if (coding == foundation::DateCoding::secondsSince1970) {
      EXPECT_EQ(*back, record);
    }
  }
  const std::vector<BrowserDownloadRecord> list = {minimalRecord(), record};
  EXPECT_EQ(decodeFromJson<std::vector<BrowserDownloadRecord>>(*encodeToJson(list, {foundation::DateCoding::secondsSince1970}),
                                                               {foundation::DateCoding::secondsSince1970}),
            list);
}

TEST(BrowserDownloadRecordTest, DecodingRejectsMissingKeysWrongTypesAndUnknownStatuses) {
  const auto object = *foundation::parseJsonText(minimalJson);
  // Each key is removed from a fresh copy, so the error must name exactly that key in its path.
  for (const char* key : {"id", "fileName", "sourceURL", "progress", "status", "createdAt"}) {
    auto without = object;
    without.erase(key);
    const auto result = decodeFromJson<BrowserDownloadRecord>(without);
    ASSERT_FALSE(result) << key;
    EXPECT_EQ(result.error().kind, foundation::DecodingError::Kind::keyNotFound);
    EXPECT_EQ(result.error().path, key);
  }
  // Each pair replaces or adds one value in an otherwise valid object, so a failure can come only
  // from that value. Optional keys are included: a wrong type there is an error and is not read as
  // absent.
  const std::pair<const char*, foundation::Json> wrong[] = {
      {"status", "Completed"}, {"status", "canceled"},      {"status", 2},          {"progress", "0.5"},
      {"totalBytes", 1.5},     {"bytesDownloaded", "12"},  {"mimeType", 3},        {"localFileName", false},
      {"id", "nope"},          {"sourceURL", "a b"},       {"createdAt", "today"}, {"errorDescription", foundation::Json::array()},
      {"failureReason", 4},
  };
  for (const auto& [key, value] : wrong) {
    auto changed = object;
    changed[key] = value;
    EXPECT_FALSE(decodeFromJson<BrowserDownloadRecord>(changed)) << key << " = " << value.dump();
  }
  for (const char* good : {"cancelled", "fileRemoved"}) {
    auto changed = object;
    changed["status"] = good;
    EXPECT_TRUE(decodeFromJson<BrowserDownloadRecord>(changed)) << good;
  }
  // "[]", "null" and "42" are well-formed JSON but not objects, and the last entry is not valid
  // UTF-8. All must come back as errors.
  for (const char* malformed : {"", "{", R"({"id":)", "[]", "null", "42", "\xFF\xFE"}) {
    EXPECT_FALSE(decodeFromJsonText<BrowserDownloadRecord>(malformed)) << malformed;
  }
  // Nesting this deep could exhaust the stack of a recursive parser; the decode has to return an
  // error instead of crashing.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(decodeFromJsonText<BrowserDownloadRecord>(deep));
}

TEST(BrowserDownloadRecordTest, EqualityAndNonFiniteProgress) {
  auto half = minimalRecord();
  auto quarter = minimalRecord();
  quarter.progress = 0.25;
  EXPECT_NE(half, quarter);
  // NaN is unequal to itself, so even a plain copy of the record compares as different.
  half.progress = std::numeric_limits<double>::quiet_NaN();
  auto otherNaN = half;
  EXPECT_NE(half, otherNaN);
  // A progress JSON cannot hold is refused rather than written as null.
  EXPECT_FALSE(encodeToJson(half));
}
