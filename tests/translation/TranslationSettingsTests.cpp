// Translation settings values: engines, languages, scopes and the stored site overrides.
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "support/TempTalvoHome.h"
#include "translation/WebTranslationRunTiming.h"
#include "translation/WebTranslationServices.h"
#include "translation/WebTranslationSettings.h"

#include <gtest/gtest.h>

namespace {

using Preferences = WebTranslationDomainPreferences;

// The folder is declared first because the defaults file path is built from it; members are also
// destroyed in reverse, so the defaults go before their folder. Each test gets a fresh pair.
struct StoredDefaults : ::testing::Test {
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults{folder.path() / "defaults.json"};
};

} // namespace

TEST(TranslationSettings, EnginesReadOnlyTheirExactRawValues) {
  for (auto engine : allTranslationEngines) EXPECT_EQ(translationEngineFromRaw(toRaw(engine)), engine);
  // Matching neither folds case nor trims: a capital, a missing capital or a leading space is
  // enough to give no engine.
  for (const char* raw : {"GoogleInPage", "googleinpage", "BuiltIn", "", " google", "bing"})
    EXPECT_FALSE(translationEngineFromRaw(raw)) << raw;
  EXPECT_EQ(toRaw(WebTranslationEngine::googleInPage), "googleInPage");
}

TEST(TranslationSettings, LanguagesAreTheTwelveOfTheTableAndUnknownCodesGiveSimplifiedChinese) {
  const auto& all = WebTranslationLanguage::all();
  ASSERT_EQ(all.size(), 12u);
  std::vector<std::string> codes;
  for (const auto& language : all) codes.push_back(language.code);
  // Comparing whole vectors fixes the order of the table as well as its contents.
  EXPECT_EQ(codes,
            (std::vector<std::string>{"zh-CN", "zh-TW", "en", "ja", "ko", "de", "fr", "es", "ru", "pt", "it", "ar"}));
  EXPECT_EQ(WebTranslationLanguage::named("zh-TW"), (WebTranslationLanguage{"zh-TW", "繁體中文", "繁体中文"}));
  EXPECT_EQ(WebTranslationLanguage::named("ar").nativeName, "العربية");
  // The lookup is exact before it falls back: "zh-cn" fails on case alone, and "ja-JP" is not
  // shortened to "ja" but gives zh-CN like any unknown code.
  for (const char* code : {"", "xx", "EN", "zh-cn", "ja-JP"})
    EXPECT_EQ(WebTranslationLanguage::named(code).code, "zh-CN") << code;
}

TEST(TranslationSettings, DomainScopesCompareTheirAddressesNotTheirSites) {
  // Both hosts belong to example.com, yet their scopes differ, so code that wants one scope per
  // site cannot rely on this equality.
  const auto a = foundation::URL::parse("https://www.example.com/a").value();
  const auto b = foundation::URL::parse("https://news.example.com/b").value();
  EXPECT_EQ(WebTranslationScope::domain(a), WebTranslationScope::domain(a));
  EXPECT_NE(WebTranslationScope::domain(a), WebTranslationScope::domain(b));
  EXPECT_NE(WebTranslationScope::page(), WebTranslationScope::global());
}

TEST(TranslationSettings, ParagraphStylesHaveRawValuesAndTitleKeys) {
  using Style = nembra::WebParagraphTranslationStyle;
  for (auto style : nembra::allParagraphTranslationStyles) {
    EXPECT_EQ(nembra::paragraphTranslationStyleFromRaw(nembra::toRaw(style)), style);
    // The title key is built from the raw value, as in "translation.paragraphStyle.dashedBorder",
    // so renaming a raw value also moves its text key.
    EXPECT_EQ(titleKey(style), "translation.paragraphStyle." + std::string(nembra::toRaw(style)));
  }
  EXPECT_EQ(nembra::toRaw(Style::dashedBorder), "dashedBorder");
  EXPECT_FALSE(nembra::paragraphTranslationStyleFromRaw("DashedBorder"));
}

TEST(TranslationSettings, DomainMapDecodingTable) {
  struct Case {
    const char* stored;
    std::optional<WebTranslationDomainMap> expected;
  };
  // An entry with no fields is dropped and a null field counts as absent, while one unknown engine
  // or wrongly typed field rejects the whole map, good entries included. Language codes are not
  // checked here, so "xx" survives decoding. An empty object gives an empty map rather than no
  // value, which keeps "nothing stored" apart from "unreadable".
  const Case cases[] = {
      {R"({"example.com":{"isEnabled":true,"engine":"googleInPage","languageCode":"ja"}})",
       WebTranslationDomainMap{{"example.com", {true, WebTranslationEngine::googleInPage, "ja"}}}},
      {R"({"a.com":{"engine":"google"},"b.com":{}})",
       WebTranslationDomainMap{{"a.com", {std::nullopt, WebTranslationEngine::google, std::nullopt}}}},
      {R"({"a.com":{"isEnabled":null,"languageCode":"xx"}})",
       WebTranslationDomainMap{{"a.com", {std::nullopt, std::nullopt, "xx"}}}},
      {R"({"a.com":{"isEnabled":false},"b.com":{"engine":"GoogleInPage"}})", std::nullopt},
      {R"({"a.com":{"isEnabled":"yes"}})", std::nullopt},
      {R"({"a.com":[]})", std::nullopt},
      {R"([])", std::nullopt},
      {R"(not json)", std::nullopt},
      {R"({})", WebTranslationDomainMap{}},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeDomainMap(c.stored), c.expected) << c.stored;
}

TEST_F(StoredDefaults, EmptyEntriesDisappearAndAreNeverWrittenBack) {
  // The empty entry for a.com is already gone after loading; c.com is then added in memory to show
  // that saving filters empty entries too.
  defaults.setData(Preferences::defaultsKey, R"({"a.com":{},"b.com":{"isEnabled":true}})");
  auto map = Preferences::loadMap(defaults);
  EXPECT_EQ(map, (WebTranslationDomainMap{{"b.com", {true, std::nullopt, std::nullopt}}}));
  map["c.com"] = Preferences{};
  Preferences::saveMap(map, defaults);
  // Both sides are parsed so that spacing and key order do not matter. The expected text also
  // shows that unset fields are left out, not written as null.
  EXPECT_EQ(nlohmann::json::parse(*defaults.dataValue(Preferences::defaultsKey)),
            nlohmann::json::parse(R"({"b.com":{"isEnabled":true}})"));
}

TEST_F(StoredDefaults, AMapWithOneBadEngineLoadsEmptyAndIsKeptAsideBeforeItIsReplaced) {
  // The entry for a.com is valid by itself, but the unknown engine of b.com makes the whole stored
  // text unreadable.
  const std::string stored = R"({"a.com":{"isEnabled":true},"b.com":{"engine":"deepl"}})";
  defaults.setData(Preferences::defaultsKey, stored);
  EXPECT_TRUE(Preferences::loadMap(defaults).empty());
  Preferences::saveMap({{"c.com", {false, std::nullopt, std::nullopt}}}, defaults);
  // Saving over unreadable data first copies the old text, unchanged, to the backup key; without
  // that step the entry for a.com would be lost for good.
  EXPECT_EQ(defaults.dataValue(Preferences::unreadableBackupKey), stored);
  // The main key now holds just the newly saved c.com, so loading works again.
  EXPECT_EQ(Preferences::loadMap(defaults).size(), 1u);
}

TEST_F(StoredDefaults, ServiceSettingsDefaultToThePublicServicesAndReadStoredValues) {
  EXPECT_EQ(WebTranslationServices::load(defaults), WebTranslationServices{});
  EXPECT_TRUE(WebTranslationServices{}.webTranslateBase.starts_with("https://"));
  defaults.setString(WebTranslationServices::webTranslateBaseKey, "https://127.0.0.1:8443");
  // An empty stored user agent counts as not set, so the default is expected below rather than an
  // empty header value.
  defaults.setString(WebTranslationServices::webTranslateUserAgentKey, "");
  defaults.setString(WebTranslationServices::webTranslateRefererKey, "https://referer.example/");
  const auto services = WebTranslationServices::load(defaults);
  EXPECT_EQ(services.webTranslateBase, "https://127.0.0.1:8443");
  EXPECT_EQ(services.webTranslateUserAgent, WebTranslationServices::defaultWebTranslateUserAgent);
  EXPECT_EQ(services.webTranslateReferer, "https://referer.example/");
  // This key was not stored, which shows that each setting falls back by itself and not as a
  // group.
  EXPECT_EQ(services.translationMemoryBase, WebTranslationServices::defaultTranslationMemoryBase);
}

TEST(TranslationSettings, EveryKeyARunOrStyleShowsHasAnEnglishText) {
  std::vector<std::string> keys{WebTranslationErrorKeys::failed, WebTranslationErrorKeys::noText,
                                WebTranslationErrorKeys::pageChanged};
  // Walking the list of styles means a style added to it without an English title fails here.
  for (auto style : nembra::allParagraphTranslationStyles) keys.emplace_back(titleKey(style));
  for (const auto& key : keys) EXPECT_TRUE(AppLanguage::hasEnglishText(key)) << key;
}
