/*
 * Runs the ASCII text helpers over tables of literal cases: case mapping, comparison and prefix
 * tests that ignore case, and trimming. Non-letters, UTF-8 bytes and embedded NULs are mixed in,
 * so a helper that followed Unicode rules or stopped at a NUL would fail.
 */
#include <gtest/gtest.h>

#include "foundation/AsciiText.h"

using namespace foundation;

// Only A-Z and a-z change case: the neighbours of the letter ranges ("@[`{")
// and UTF-8 bytes ("É" is C3 89, "é" is C3 A9) stay as they are.
TEST(AsciiText, CaseMapsOnlyAsciiLetters) {
  struct Case {
    std::string_view text;
    std::string_view lower;
    std::string_view upper;
  };
  // C4 B1 is the dotless "ı", whose Unicode capital is a plain I; here its bytes must stay. The
  // explicit length 3 keeps the text after the NUL, which a view made from the bare literal would
  // lose.
  const Case cases[] = {
      {"", "", ""},
      {"HTTPS", "https", "HTTPS"},
      {"MiXeD-09_z", "mixed-09_z", "MIXED-09_Z"},
      {"@[`{", "@[`{", "@[`{"},
      {"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9", "\xC3\x89T\xC3\xA9"},
      {"I\xC4\xB1", "i\xC4\xB1", "I\xC4\xB1"},
      {std::string_view("A\0B", 3), std::string_view("a\0b", 3), std::string_view("A\0B", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(asciiLowercased(c.text), c.lower) << c.text;
    EXPECT_EQ(asciiUppercased(c.text), c.upper) << c.text;
  }
}

TEST(AsciiText, ComparesIgnoringOnlyAsciiCase) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  // "@" and "`" (40 and 60 hex), "[" and "{", and the last bytes of "É" and "é" differ just in bit
  // 20 hex, as "A" and "a" do. Ignoring that bit without checking for a letter would call them
  // equal.
  const Case cases[] = {
      {"", "", true},
      {"Content-Type", "content-TYPE", true},
      {"abc", "abcd", false},
      {"@", "`", false},
      {"[", "{", false},
      {"\xC3\x89", "\xC3\xA9", false},
      {std::string_view("a\0b", 3), std::string_view("A\0c", 3), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equalsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(equalsIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
  EXPECT_TRUE(hasPrefixIgnoringAsciiCase("Attachment; filename=a.txt", "attachment"));
  EXPECT_TRUE(hasPrefixIgnoringAsciiCase("inline", ""));
  EXPECT_FALSE(hasPrefixIgnoringAsciiCase("attach", "attachment"));
  EXPECT_FALSE(hasPrefixIgnoringAsciiCase("inline; attachment", "attachment"));
}

TEST(AsciiText, TrimsTheGivenCharactersAtBothEndsOnly) {
  struct Case {
    std::string_view text;
    std::string_view characters;
    std::string_view trimmed;
  };
  // The second column is a set of characters, not a sequence. C2 A0 is a no-break space, which is
  // outside ASCII and so stays, and an empty set trims nothing.
  const Case cases[] = {
      {"", asciiWhiteSpace, ""},
      {" \t\n\v\f\r", asciiWhiteSpace, ""},
      {"\t a b \r\n", asciiWhiteSpace, "a b"},
      {"..example.org.", ".", "example.org"},
      {"//path/to//", "/", "path/to"},
      {" \xC2\xA0x\xC2\xA0 ", asciiWhiteSpace, "\xC2\xA0x\xC2\xA0"},
      {" x ", "", " x "},
  };
  for (const auto& c : cases) EXPECT_EQ(trimmingCharacters(c.text, c.characters), c.trimmed) << c.text;
}
