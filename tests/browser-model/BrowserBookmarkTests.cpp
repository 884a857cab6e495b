/*
 * Checks the JSON form of bookmarks and bookmark folders by encoding values, comparing the exact
 * text, and decoding it back. Optional and defaulted fields are fed in as absent, null and wrongly
 * typed, so the tests fix which inputs become defaults and which fail the whole decode. The two
 * ids at the top are shared by the tests and spliced into the expected JSON.
 */
#include <gtest/gtest.h>

#include "browser-model/BrowserBookmark.h"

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
const std::string parentText = "0F0E0D0C-0B0A-4908-8706-050403020100";
} // namespace

TEST(BrowserBookmarkTest, EncodesKeysInFieldOrderAndLeavesTopLevelParentOut) {
  const BrowserBookmark bookmark(*UUID::parse(idText), "Docs", *URL::parse("https://a.b/docs"), "", std::nullopt, 0,
                                 Date::sinceReferenceDate(1.5), Date::sinceReferenceDate(2));
  // Comparing text rather than parsed JSON pins the key order and number style too: a whole date
  // such as 2 is written as 2.0, and an absent parent leaves no key at all.
  EXPECT_EQ(jsonText(*encodeToJson(bookmark)),
            R"({"id":")" + idText +
                R"(","title":"Docs","url":"https://a.b/docs","folder":"","sortOrder":0,"createdAt":1.5,"updatedAt":2.0})");
  auto nested = bookmark;
  nested.parentFolderID = UUID::parse(parentText);
  nested.folder = "Work";
  nested.sortOrder = -3;
  const auto json = encodeToJson(nested);
  EXPECT_EQ((*json)["parentFolderID"], parentText);
  EXPECT_EQ(decodeFromJsonText<BrowserBookmark>(jsonText(*json)), nested);

  const BrowserBookmarkFolder folder(*UUID::parse(parentText), "Work", std::nullopt, 2, Date(1e9), Date(1e9 + 1));
  // The coding passed here changes only how dates are written: 1e9 seconds since 1970 appears
  // unchanged. The round trip below uses the default coding in both directions, which must match
  // for the dates to survive.
  EXPECT_EQ(jsonText(*encodeToJson(folder, {foundation::DateCoding::secondsSince1970})),
            R"({"id":")" + parentText + R"(","title":"Work","sortOrder":2,"createdAt":1000000000.0,"updatedAt":1000000001.0})");
  EXPECT_EQ(decodeFromJson<BrowserBookmarkFolder>(*encodeToJson(folder)), folder);
}

TEST(BrowserBookmarkTest, DecodingDefaultsAndFailures) {
  // Left without its closing brace so that each case can append more keys; the cases that are not
  // in the loop bring their own brace.
  const std::string minimal =
      R"({"id":")" + idText + R"(","title":"T","url":"https://a.b/","createdAt":0,"updatedAt":0)";
  for (const std::string& extra : {std::string(), std::string(R"(,"folder":null,"parentFolderID":null,"sortOrder":null)")}) {
    const auto bookmark = decodeFromJsonText<BrowserBookmark>(minimal + extra + "}");
    ASSERT_TRUE(bookmark) << bookmark.error().description();
    EXPECT_EQ(bookmark->folder, "");
    EXPECT_FALSE(bookmark->parentFolderID);
    EXPECT_EQ(bookmark->sortOrder, 0);
  }
  // Null falls back to a default, but a present value of the wrong type is an error, even for
  // these optional keys.
  EXPECT_FALSE(decodeFromJsonText<BrowserBookmark>(minimal + R"(,"sortOrder":"1"})"));
  EXPECT_FALSE(decodeFromJsonText<BrowserBookmark>(minimal + R"(,"parentFolderID":"not-a-uuid"})"));
  EXPECT_FALSE(decodeFromJsonText<BrowserBookmark>(minimal + R"(,"folder":7})"));
  EXPECT_FALSE(decodeFromJsonText<BrowserBookmark>(
      R"({"id":")" + idText + R"(","title":"T","url":"https://a.b/","createdAt":0})"));
  EXPECT_FALSE(decodeFromJsonText<BrowserBookmark>(
      R"({"id":")" + idText + R"(","title":"T","url":"not a url","createdAt":0,"updatedAt":0})"));

  const std::string folderBase = R"({"id":")" + parentText + R"(","title":"F","createdAt":0,"updatedAt":0)";
  // A folder must carry its sortOrder, whereas a bookmark without one reads as 0.
  EXPECT_FALSE(decodeFromJsonText<BrowserBookmarkFolder>(folderBase + "}"));
  const auto folder = decodeFromJsonText<BrowserBookmarkFolder>(folderBase + R"(,"sortOrder":4})");
  ASSERT_TRUE(folder);
  EXPECT_FALSE(folder->parentID);
}

TEST(BrowserBookmarkTest, EqualityCoversEveryField) {
  const BrowserBookmark a(*UUID::parse(idText), "T", *URL::parse("https://a.b/"), "", std::nullopt, 0, Date(1), Date(2));
  auto b = a;
  // Only the modification date differs, so equality cannot rest on the id alone.
  b.updatedAt = Date(3);
  EXPECT_NE(a, b);
  const BrowserBookmarkFolder f1(*UUID::parse(parentText), "F", std::nullopt, 1, Date(1), Date(1));
  const BrowserBookmarkFolder f2(*UUID::parse(parentText), "F", std::nullopt, 1, Date(1), Date(1));
  EXPECT_EQ(f1, f2);
}
