/*
 * Checks that new identifiers are distinct and print in one canonical form, and that parsing
 * accepts either letter case but only that form.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "foundation/UUID.h"

using namespace foundation;

TEST(UUIDTest, RandomIdentifiersAreCanonicalUpperCaseVersion4) {
  std::unordered_set<UUID> seen;
  for (int i = 0; i < 1000; ++i) {
    const UUID id;
    const auto text = id.uuidString();
    ASSERT_EQ(text.size(), 36u);
    // The version digit opens the third group: eight digits, a hyphen, four digits and a hyphen
    // put it at index 14.
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(text.find_first_of("89AB", 19), std::string::npos);
    for (char c : text) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '-') << text;
    EXPECT_EQ(UUID::parse(text), id);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(UUIDTest, ParsesAnyLetterCaseOnlyInTheCanonicalShape) {
  const auto upper = UUID::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  const auto lower = UUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  ASSERT_TRUE(upper);
  EXPECT_EQ(upper, lower);
  EXPECT_EQ(lower->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  // In order: empty, no hyphens, braces, one digit short, a letter that is not hexadecimal, an
  // underscore for a hyphen, and a leading space.
  for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",
                          "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                          "E621E1F8-C36C-495A-93FC_0C247A3E6E5F", " E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}) {
    EXPECT_FALSE(UUID::parse(bad)) << bad;
  }
}
