// GCC 12 reports false bounds errors for inlined std::string concatenation.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "reader/text/Unicode.h"

#include <gtest/gtest.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <random>

namespace {

// Every grapheme boundary of the text, from ICU directly.
std::vector<std::size_t> boundaries(const std::string& text) {
  // Offsets are byte positions in the UTF-8 text, the same unit advanceGraphemes returns.
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  ubrk_setUText(it, ut, &status);
  std::vector<std::size_t> out;
  // The first call to ubrk_next gives the end of the first grapheme, not 0, so out[n - 1] is where
  // n graphemes end and the last element is the text's size.
  for (int32_t b = ubrk_next(it); b != UBRK_DONE; b = ubrk_next(it)) out.push_back(static_cast<std::size_t>(b));
  ubrk_close(it);
  utext_close(ut);
  return out;
}

// Random mixtures put joining marks after every kind of piece, including at the very start, where
// there is nothing to join.
TEST(GraphemeSteps, TheFastPathAgreesWithTheBreakIterator) {
  // Plain pieces mixed with marks that join the character before them.
  const std::vector<std::string> pieces{"a",
                                        "Z",
                                        " ",
                                        "\n",
                                        "\r\n",
                                        "中",
                                        "，",
                                        "。",
                                        "\xE3\x80\xAA" /* U+302A */,
                                        "e\xCC\x81",
                                        "\xEF\xBE\x9E" /* U+FF9E */,
                                        "👍🏽",
                                        "👨‍👩‍👧",
                                        "🇫🇷",
                                        "한",
                                        "ᄀ",
                                        "ᅡ",
                                        "\xE2\x80\x8D",
                                        "क्ष",
                                        "\xEF\xB8\x8F"};
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(40);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
    const auto expected = boundaries(text);
    // Every count is tried from offset 0, and ASSERT stops at the first mismatch rather than
    // reporting all that follow.
    for (std::size_t count = 1; count <= expected.size(); ++count)
      ASSERT_EQ(reader::text::advanceGraphemes(text, 0, count), expected[count - 1]) << text << " count " << count;
    // Asking for more than there is stops at the end: with 5 graphemes, a step of 8 returns the
    // text's size.
    EXPECT_EQ(reader::text::advanceGraphemes(text, 0, expected.size() + 3), text.size());
  }
}

} // namespace
