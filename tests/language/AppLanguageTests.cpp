/*
 * Checks how a stored language tag and the system's preferred languages lead to the one language
 * the app shows, and how texts are then looked up in it. The resolution tests pass both inputs as
 * arguments, and the locale tests pass the environment as a struct, so neither depends on outer
 * state. The fixture at the end takes the real path through the process environment and the
 * standard user defaults. Both are shared by the whole process, so its set-up has to put them into
 * a known state before each lookup.
 */
#include <gtest/gtest.h>

#include "language/AppLanguage.h"
#include "language/LocaleIdentifier.h"
#include "runtime/UserDefaults.h"

namespace {

// One call of resolvedTag. An empty `stored` stands for no choice made, and `preferred` is in
// order of preference.
struct ResolutionCase {
  std::string stored;
  std::vector<std::string> preferred;
  std::string expected;
};

TEST(AppLanguageResolution, FollowsStoredTagThenFirstPreferredLanguage) {
  // A stored tag counts only in its exact spelling: "fr" beats a Japanese system, while "FR" and
  // "zh-hans" are passed over and the system decides. Only the first preferred language is looked
  // at, so {"nb-NO", "de-DE"} gives English and not German. For Chinese, the region TW, HK or MO
  // leads to zh-Hant, even against the script in "zh-Hans-TW".
  const std::vector<ResolutionCase> cases{
      {"", {"de-DE", "fr-FR"}, "de"},
      {"fr", {"ja-JP"}, "fr"},
      {"FR", {"ja-JP"}, "ja"},
      {"zh-hans", {"en-US"}, "en"},
      {"", {}, "en"},
      {"", {"zh-Hans-CN"}, "zh-Hans"},
      {"", {"zh-Hant"}, "zh-Hant"},
      {"", {"zh-HK"}, "zh-Hant"},
      {"", {"zh-Hans-TW"}, "zh-Hant"},
      {"", {"zh-hant-CN"}, "zh-Hant"},
      {"", {"zh_MO"}, "zh-Hant"},
      {"", {"zh"}, "zh-Hans"},
      {"", {"zh-SG"}, "zh-Hans"},
      {"", {"pt-PT"}, "pt-BR"},
      {"", {"pt"}, "pt-BR"},
      {"", {"in-ID"}, "id"},
      {"", {"es-419"}, "es"},
      {"", {"nb-NO"}, "en"},
      {"", {"ar-EG"}, "ar"},
      {"", {"ja_JP.UTF-8"}, "ja"},
      {"", {"C"}, "en"},
      {"", {"nb-NO", "de-DE"}, "en"},
      {"vi", {"ko-KR"}, "vi"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppLanguage::resolvedTag(c.stored, c.preferred), c.expected)
        << "stored \"" << c.stored << "\", first preferred \"" << (c.preferred.empty() ? "" : c.preferred[0]) << "\"";
  }
}

TEST(AppLanguageResolution, DisplayNameIsTheResolvedLanguagesOwnName) {
  EXPECT_EQ(AppLanguage::displayName("", {"ko-KR"}), "한국어");
  EXPECT_EQ(AppLanguage::displayName("vi", {"ko-KR"}), "Tiếng Việt");
  // Neither the stored "xx" nor the system's "xx-YY" is a known language, so the name is that of
  // the English fallback.
  EXPECT_EQ(AppLanguage::displayName("xx", {"xx-YY"}), "English");
}

TEST(AppLanguageResolution, ChoicesAreTheSeventeenLanguagesInPickerOrder) {
  const auto& choices = AppLanguage::choices();
  // Ends the test on a wrong size, because the indexed reads below would run past the end of a
  // shorter list.
  ASSERT_EQ(choices.size(), 17u);
  EXPECT_EQ(choices.front(), (AppLanguageChoice{"en", "English"}));
  EXPECT_EQ(choices[2].tag, "zh-Hans");
  EXPECT_EQ(choices[11], (AppLanguageChoice{"pt-BR", "Português (Brasil)"}));
  EXPECT_EQ(choices.back(), (AppLanguageChoice{"vi", "Tiếng Việt"}));
  EXPECT_TRUE(AppLanguage::isRightToLeft("ar"));
  EXPECT_FALSE(AppLanguage::isRightToLeft("he"));
}

// The first of the four variables is a colon-separated list of languages; the other three each
// hold a single locale.
struct EnvironmentCase {
  LocaleEnvironment environment;
  std::vector<std::string> expected;
  std::string region;
};

TEST(SystemLanguages, ReadTheLocaleVariablesLikeGettext) {
  // The earliest of the three single locales that is not empty wins: fr_CA over it_IT over de_DE.
  // C, POSIX or no locale gives English without a region and also switches the list off, so
  // "de:fr" with POSIX still yields {"en"}. Otherwise the list comes first and the locale follows,
  // as in zh, en-GB, zh-CN. The last row shows that "@latin", an empty entry and "C" add nothing.
  const std::vector<EnvironmentCase> cases{
      {{"", "", "", ""}, {"en"}, ""},
      {{"", "", "", "C.UTF-8"}, {"en"}, ""},
      {{"de:fr", "POSIX", "", "ja_JP.UTF-8"}, {"en"}, ""},
      {{"", "", "", "de_DE.UTF-8"}, {"de-DE"}, "DE"},
      {{"", "fr_CA.UTF-8", "it_IT.UTF-8", "de_DE.UTF-8"}, {"fr-CA"}, "CA"},
      {{"", "", "it_IT.UTF-8", "de_DE.UTF-8"}, {"it-IT"}, "IT"},
      {{"zh:en_GB", "", "", "zh_CN.UTF-8"}, {"zh", "en-GB", "zh-CN"}, "CN"},
      {{"sr@latin::C", "", "", "sr_RS@latin"}, {"sr", "sr-RS"}, "RS"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(preferredLanguages(c.environment), c.expected) << "LANG=" << c.environment.lang;
    EXPECT_EQ(currentRegion(c.environment), c.region) << "LANG=" << c.environment.lang;
  }
}

TEST(SystemLanguages, LocaleIdentifiersSplitIntoLanguageScriptAndRegion) {
  EXPECT_EQ(parseLocaleIdentifier("zh-Hans-TW"), (LocaleParts{"zh", "Hans", "TW"}));
  // The letter case is evened out, so "cn" becomes "CN", and the character set after the dot is
  // dropped.
  EXPECT_EQ(parseLocaleIdentifier("zh_cn.GB18030"), (LocaleParts{"zh", "", "CN"}));
  EXPECT_EQ(parseLocaleIdentifier("es-419"), (LocaleParts{"es", "", "419"}));
  EXPECT_EQ(parseLocaleIdentifier("EN"), (LocaleParts{"en", "", ""}));
  EXPECT_EQ(parseLocaleIdentifier("C"), (LocaleParts{}));
  EXPECT_EQ(parseLocaleIdentifier(""), (LocaleParts{}));
}

class AppLanguageLookup : public ::testing::Test {
protected:
  void SetUp() override {
    runtime::UserDefaults::resetStandard();
    // Copied into a string, because the pointer from g_getenv may not survive the g_setenv calls
    // that follow.
    savedLanguage = g_getenv("LANGUAGE") ? g_getenv("LANGUAGE") : "";
    // A language list set on the developer's machine would come before LC_ALL and decide the tag.
    g_setenv("LANGUAGE", "", TRUE);
    g_setenv("LC_ALL", "de_DE.UTF-8", TRUE);
  }
  void TearDown() override {
    runtime::UserDefaults::standard().remove(AppLanguage::storedTagKey);
    g_setenv("LANGUAGE", savedLanguage.c_str(), TRUE);
    g_unsetenv("LC_ALL");
  }
  std::string savedLanguage;
};

TEST_F(AppLanguageLookup, StoredTagAndSystemLanguageApplyToTheVeryNextLookup) {
  EXPECT_EQ(AppLanguage::currentTag(), "de");
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "ja");
  EXPECT_EQ(AppLanguage::storedTag(), "ja");
  EXPECT_EQ(AppLanguage::currentTag(), "ja");
  // An empty stored tag counts as no choice, so the system language decides again. With LC_ALL
  // changed as well, a result kept from an earlier lookup would show up here as "ja" or "de".
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "");
  g_setenv("LC_ALL", "ar_EG.UTF-8", TRUE);
  EXPECT_EQ(AppLanguage::currentTag(), "ar");
}

TEST_F(AppLanguageLookup, MissingTextsFallBackToEnglishThenToTheKey) {
  EXPECT_EQ(AppLanguage::localizedIn("en", "common.close"), "Close");
  // A language without a table takes the English text.
  EXPECT_EQ(AppLanguage::localizedIn("nb", "common.close"), AppLanguage::localizedIn("en", "common.close"));
  EXPECT_EQ(AppLanguage::localizedIn("fr", "no.such.key"), "no.such.key");
  EXPECT_EQ(AppLanguage::localized("no.such.key", 3), "no.such.key");
}

} // namespace
