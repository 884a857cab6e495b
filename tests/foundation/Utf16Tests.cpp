/*
 * Checks the conversions between UTF-8 text and UTF-16 offsets, using one string whose characters
 * take one to four bytes. Malformed input is counted and converted instead of refused.
 */
#include <gtest/gtest.h>

#include "foundation/Utf16.h"

using namespace foundation;

namespace {
// "a", "é" (2 bytes), "中" (3 bytes), "😀" (4 bytes, a surrogate pair), "b"
const std::string mixed = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80" "b";
} // namespace

TEST(Utf16, LengthCountsSurrogatePairsAsTwoUnits) {
  EXPECT_EQ(utf16Length(""), 0u);
  EXPECT_EQ(utf16Length(mixed), 6u);
  EXPECT_EQ(toUtf16(mixed).size(), 6u);
  EXPECT_EQ(toUtf8(toUtf16(mixed)), mixed);
}

TEST(Utf16, OffsetsConvertBothWays) {
  struct Case {
    std::size_t utf16;
    std::size_t byte;
    std::size_t codePoint;
  };
  // The fifth row is the position just after the emoji: 1+1+1+2 = 5 units, 1+2+3+4 = 10 bytes, 4
  // code points.
  const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 3, 2}, {3, 6, 3}, {5, 10, 4}, {6, 11, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(utf16OffsetToByte(mixed, c.utf16), c.byte) << c.utf16;
    EXPECT_EQ(byteToUtf16Offset(mixed, c.byte), c.utf16) << c.byte;
    EXPECT_EQ(utf16OffsetToCodePoint(mixed, c.utf16), c.codePoint) << c.utf16;
    EXPECT_EQ(codePointToUtf16Offset(mixed, c.codePoint), c.utf16) << c.codePoint;
  }
}

TEST(Utf16, OffsetsInsideACharacterOrPastTheEndClamp) {
  EXPECT_EQ(utf16OffsetToByte(mixed, 4), 6u);   // inside the surrogate pair: start of the emoji
  EXPECT_EQ(utf16OffsetToByte(mixed, 99), mixed.size());
  EXPECT_EQ(byteToUtf16Offset(mixed, 4), 2u);   // inside "中"
  EXPECT_EQ(byteToUtf16Offset(mixed, 99), 6u);
}

TEST(Utf16, MalformedBytesCountAsOneReplacementEach) {
  // Six units: "a", FF, the C3 cut off by "b", "b" itself, then E4 and B8 of an unfinished
  // character, one each.
  const std::string broken = "a\xFF\xC3" "b\xE4\xB8";
  EXPECT_EQ(utf16Length(broken), 6u);
  EXPECT_EQ(toUtf8(toUtf16(broken)), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
  // These bytes would spell the lone surrogate U+D800, which UTF-8 does not allow, so each of the
  // three is replaced separately.
  const std::string surrogateInUtf8 = "\xED\xA0\x80";
  EXPECT_EQ(utf16Length(surrogateInUtf8), 3u);
}
