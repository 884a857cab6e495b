/*
 * Checks texts that carry counts, numbers and days in several languages. The tests go from the
 * choice of a plural category, through the message filled in for it, to the digits and separators
 * the numbers are written with. The two table tests run the same sample counts through each
 * language and match the results by position. The last test covers what is shown when a message is
 * malformed or has no translation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "language/CountMessage.h"
#include "language/LocalDigits.h"

namespace {

// The counts separate rules that smaller samples would leave equal: 21 is "one" in Russian but
// "many" in Polish, and of these samples 101 alone reaches "other" in Arabic. Rows in both tables
// below are read by the same index, so a count added here needs a new value in each row, or the
// loops read past a row's end.
const std::vector<std::int64_t> sampleCounts{0, 1, 2, 5, 11, 21, 101};

struct RuleCase {
  std::string tag;
  std::vector<std::string> categories; // one per sample count
};

// ICU's rules pick the form: Russian and Polish split few from many by the last
// digits, Arabic has six forms, Japanese one.
TEST(CountMessages, PluralRulesPickEachLanguagesForm) {
  const std::vector<RuleCase> cases{
      {"ru", {"many", "one", "few", "many", "many", "one", "one"}},
      {"pl", {"many", "one", "few", "many", "many", "many", "many"}},
      {"ar", {"zero", "one", "two", "few", "many", "many", "other"}},
      {"ja", {"other", "other", "other", "other", "other", "other", "other"}},
      {"en", {"other", "one", "other", "other", "other", "other", "other"}},
  };
  for (const auto& c : cases) {
    for (std::size_t index = 0; index < sampleCounts.size(); ++index) {
      EXPECT_EQ(countmessage::categoryOf(c.tag, sampleCounts[index]), c.categories[index])
          << c.tag << " " << sampleCounts[index];
    }
  }
}

struct TextCase {
  std::string tag;
  std::vector<std::string> texts; // one per sample count
};

TEST(CountMessages, TabCountReadsRightInEveryForm) {
  // In Arabic the counts 0, 1 and 2 are said in words without a digit, and from 5 on the number
  // appears in Arabic-Indic digits. Russian returns to the singular at 21 and 101.
  const std::vector<TextCase> cases{
      {"en", {"0 tabs", "1 tab", "2 tabs", "5 tabs", "11 tabs", "21 tabs", "101 tabs"}},
      {"ru", {"0 вкладок", "1 вкладка", "2 вкладки", "5 вкладок", "11 вкладок", "21 вкладка", "101 вкладка"}},
      {"ar",
       {"لا توجد علامات تبويب", "علامة تبويب واحدة", "علامتا تبويب", "٥ علامات تبويب", "١١ علامة تبويب",
        "٢١ علامة تبويب", "١٠١ علامة تبويب"}},
      {"ja", {"0 個のタブ", "1 個のタブ", "2 個のタブ", "5 個のタブ", "11 個のタブ", "21 個のタブ", "101 個のタブ"}},
  };
  for (const auto& c : cases) {
    for (std::size_t index = 0; index < sampleCounts.size(); ++index) {
      EXPECT_EQ(localizedCountIn(c.tag, "toolbar.tabCount", sampleCounts[index]), c.texts[index])
          << c.tag << " " << sampleCounts[index];
    }
  }
}

TEST(CountMessages, NumbersUseTheLanguagesSeparators) {
  EXPECT_EQ(localizedCountIn("en", "toolbar.tabCount", 12345), "12,345 tabs");
  EXPECT_EQ(localizedCountIn("de", "toolbar.tabCount", 12345), "12.345 Tabs");
  EXPECT_EQ(localizedCountIn("ru", "toolbar.tabCount", 12345),
            "12\u00a0345 вкладок"); // a no-break space groups the digits
}

// Numbers {fmt} writes into a text follow the language as the counts do: its
// digits and decimal separator, whatever format the text gives them.
TEST(CountMessages, NumbersFilledIntoTextsUseTheLanguagesDigits) {
  EXPECT_EQ(AppLanguage::localizedIn("ar", "%lld%", 50), "٥٠٪");
  // The format inside the text drops the decimals, so 12.4 reads as 12 in both languages and only
  // the digits differ.
  EXPECT_EQ(AppLanguage::localizedIn("ar", "controller.fPoints", 12.4), "١٢ نقطة");
  EXPECT_EQ(AppLanguage::localizedIn("en", "controller.fPoints", 12.4), "12 points");
  EXPECT_NE(AppLanguage::localizedIn("ar", "reader.deleteBookMessage", "Book 7").find("Book 7"), std::string::npos)
      << "a text argument keeps its digits";
  // The number arrives already formatted with a point. Only digits and the decimal separator are
  // exchanged; the minus sign stays, and Japanese leaves "1.5" as it is.
  EXPECT_EQ(localdigits::written("-1.25", localdigits::of("de")), "-1,25");
  EXPECT_EQ(localdigits::written("1.5", localdigits::of("ar")), "١٫٥");
  EXPECT_EQ(localdigits::written("1.5", localdigits::of("ja")), "1.5");
}

// Days, percentages and bare numbers shown alone take the language's own format.
TEST(CountMessages, DaysAndNumbersShownAloneFollowTheLanguage) {
  EXPECT_EQ(dayText("2026-12-15", "en"), "December 15, 2026");
  EXPECT_EQ(dayText("2026-12-15", "de"), "15. Dezember 2026");
  // Looks for a single Arabic-Indic digit, which leaves the wording and order of the rest of the
  // date open.
  EXPECT_NE(dayText("2026-01-01", "ar").find("\u0661"), std::string::npos) << dayText("2026-01-01", "ar");
  // Text that is not a day comes back unchanged instead of as an empty or wrong date.
  EXPECT_EQ(dayText("not a day", "de"), "not a day");
  // Slash, blanks and the percent sign pass through; only the digits and the point in "6.25" are
  // replaced.
  EXPECT_EQ(languageDigits("3/12  6.25%", "ar"), "\u0663/\u0661\u0662  \u0666\u066b\u0662\u0665%");
  EXPECT_EQ(languageDigits("1.25x", "de"), "1,25x");
  EXPECT_EQ(decimalText(7.5, 1, "de"), "7,5");
  EXPECT_EQ(countText(12, "ar"), "\u0661\u0662");
}

TEST(CountMessages, BrokenMessagesFallBackToEnglishThenToTheKey) {
  // A message that cannot be used gives an empty result, not a partly filled text. The first one
  // lacks its closing brace, and the second is a {fmt} text without a plural form.
  EXPECT_FALSE(countmessage::format("{count, plural, one {# tab}", "en", 1));
  EXPECT_FALSE(countmessage::format("{} tabs", "en", 1));
  // Exact matches such as "=0" are returned along with the plural categories, in the order
  // written. Callers can tell them apart by the leading "=".
  EXPECT_EQ(countmessage::selectors("{count, plural, =0 {none} one {# tab} other {# tabs}}"),
            (std::vector<std::string>{"=0", "one", "other"}));
  // There is no Swedish text for this key, so the count goes through the English message.
  EXPECT_EQ(localizedCountIn("sv", "toolbar.tabCount", 2), "2 tabs");
  EXPECT_EQ(localizedCountIn("fr", "no.such.count", 2), "no.such.count");
}

} // namespace
