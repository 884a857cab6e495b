// GCC 12 reports false bounds errors for inlined std::string concatenation.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "reader/chapters/ReaderChapterDetector.h"
#include "reader/chapters/ReaderChapterSupplementalDetector.h"
#include "reader/text/ReaderRegex.h"

#include <gtest/gtest.h>

namespace {

using reader::ReaderChapterDetector;
using reader::ReaderChapterSupplementalDetector;
using Match = ReaderChapterSupplementalDetector::Match;

// The edges matter most here. 100000 is the largest value accepted, and longer digit strings give
// no number instead of overflowing. Roman numerals are read loosely, IIII as 4 and IC as 99, but
// MMMM is refused. Chinese digits without a place word are read one by one, so 二零二零 is 2020, and
// 十万零一 is over the limit. One foreign character at the end, as in "12a", spoils the whole text.
TEST(ReaderNumbers, ParsesDigitsWordsRomanAndChineseNumerals) {
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"12", 12},          {"１２", 12},         {"٣", 3},           {"१०", 10},        {"+7", 7},
      {"100000", 100000},  {"100001", {}},      {"99999999999999999999", {}},
      {"twelfth", 12},     {"Quinto", 5},       {"première", 1},   {"premie\u0300re", 1},
      {"ГЛАВА", {}},       {"второй", 2},       {"XIV", 14},       {"xiv", 14},       {"IIII", 4},
      {"IC", 99},          {"MMMCMXCIX", 3999}, {"MMMM", {}},      {"十二", 12},      {"二十", 20},
      {"一百零五", 105},   {"三万", 30000},     {"两千零二十", 2020}, {"十万零一", {}},  {"十万", 100000},
      {"二零二零", 2020},  {"一", 1},           {"零", 0},         {"壹佰", 100},     {"十二三", 13},
      {"", {}},            {"abc", {}},         {"12a", {}},       {"一a", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ReaderChapterDetector::parseNumber(text), expected) << text;
}

// A pattern that fails to compile does not stop the program; it simply matches nothing, and its
// headings would vanish without a message. This test names the broken pattern and shows the
// engine's error.
TEST(ReaderPatterns, EveryPatternCompiles) {
  const auto patterns = ReaderChapterDetector::compiledPatterns();
  EXPECT_GE(patterns.size(), 30u);
  for (const auto& [name, pattern] : patterns) {
    ASSERT_NE(pattern, nullptr) << name;
    EXPECT_TRUE(pattern->isPresent()) << name << ": " << pattern->compileError();
  }
}

TEST(ReaderPatterns, EscapesAreConvertedForGRegex) {
  using reader::text::ReaderRegex;
  EXPECT_EQ(ReaderRegex::convertEscapes(R"([\uFF0E\u3001]\s)"), R"([\x{FF0E}\x{3001}]\s)");
  // An escaped backslash followed by "u3000" is literal text, and two hex digits are too few, so
  // both stay as they are.
  EXPECT_EQ(ReaderRegex::convertEscapes(R"(\\u3000 \u30)"), R"(\\u3000 \u30)");
  EXPECT_TRUE(ReaderRegex(R"(^[\u3000]$)", {}).matches("\u3000"));
  EXPECT_FALSE(ReaderRegex("(", {}).isPresent());
  // A pattern that did not compile can be used without harm: it does not match even its own text.
  EXPECT_FALSE(ReaderRegex("(", {}).matches("("));
  // Bytes that are not UTF-8 never reach the engine.
  const ReaderRegex anyTwo("^..$", {});
  // The dots count characters, not bytes: "é" takes two bytes, yet the three bytes match as two
  // characters.
  EXPECT_TRUE(anyTwo.matches("a\u00e9"));
  EXPECT_FALSE(anyTwo.matches(std::string("a\xc3", 2)));
  EXPECT_FALSE(anyTwo.firstMatchGroups(std::string("\xff\xfe", 2)).has_value());
  EXPECT_FALSE(anyTwo.find(std::string("ab\xe2\x80", 4), 2).has_value());
}

// The three flags stand for bare, container and explicit heading, in that order; the rows of the
// table below are read with it.
Match match(std::int64_t number, std::string series, std::optional<std::string> unit, bool bare, bool container,
            bool explicitHeading) {
  return Match{number, std::move(series), std::move(unit), bare, container, explicitHeading};
}

// Firstly the spelling counts: "chapter 12" in lower case is no match. A heading inside a larger
// unit takes the inner number and carries the outer one in its series, so "Book 2: Chapter 7"
// gives 7 with book 2 after the "@". "12" and "3. The garden" share the series "number" and differ
// in the bare flag. 上 stands for 1 and 下 for 3, and six digits in a row are not taken as a number
// heading.
TEST(ReaderPatterns, SupplementalMatchesInTheirOrder) {
  const std::pair<const char*, std::optional<Match>> cases[] = {
      {"Chapter 12", match(12, "international:chapter", {}, false, false, true)},
      {"chapter 12", std::nullopt},
      {"12 Capítulo", match(12, "international:chapter", {}, false, false, true)},
      {"Book 2: Chapter 7", match(7, "international:chapter@international:book:2", {}, false, false, true)},
      {"Part Two Chapter 3", std::nullopt},
      {"Part Two", match(2, "international:part", {}, false, true, true)},
      {"Scène 3 - II", match(2, "international:scene@international:act:3", {}, false, false, true)},
      {"ACT IV", match(4, "international:act", {}, false, true, true)},
      {"Глава 3", match(3, "international:chapter", {}, false, false, true)},
      {"卷三", match(3, "卷", "卷", false, true, false)},
      {"正文卷3", match(3, "卷:正文", "卷", false, true, false)},
      {"第二十一回", std::nullopt},
      {"제3장", match(3, "장", "장", false, false, false)},
      {"3장", match(3, "장", "장", false, false, false)},
      {"제2권", match(2, "권", "권", false, true, false)},
      {"(12)", match(12, "parenthesized-number", {}, true, false, false)},
      {"12", match(12, "number", {}, true, false, false)},
      {"IV.", match(4, "bare-local-number", {}, true, false, false)},
      {"3. The garden", match(3, "number", {}, false, false, false)},
      {"二、出发", match(2, "number", {}, false, false, false)},
      {"II) Later", match(2, "roman", {}, false, false, false)},
      {"上卷", match(1, "local:named-container", "卷", false, true, true)},
      {"下部 终章", match(3, "local:named-container", "部", false, true, true)},
      {"123456", std::nullopt},
  };
  // Match is compared as a whole, so a change in any one flag, unit or series fails the row.
  for (const auto& [text, expected] : cases) EXPECT_EQ(ReaderChapterSupplementalDetector::firstMatch(text), expected) << text;
}

} // namespace
