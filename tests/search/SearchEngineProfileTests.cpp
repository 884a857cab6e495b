/*
 * Covers the engine profile from template text to stored settings. Templates are normalised, an
 * icon address is derived from them, and makeCustom combines both with a mark and an ID. The
 * locale then decides which built-in engines are offered and which is the default, and the last
 * tests send selections and custom lists through the user defaults. Only those last tests need the
 * StoredEngines fixture, since the others pass their input directly.
 */
#include <gtest/gtest.h>

#include "runtime/HttpClient.h"
#include "runtime/UserDefaults.h"
#include "search/SearchEngineProfile.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

namespace {

TEST(SearchEngineTemplate, AcceptsOnlyAbsoluteWebTemplatesWithPlaceholder) {
  struct Case {
    const char* text;
    std::optional<std::string> expected;
  };
  // Outer whitespace is trimmed and the rest is returned exactly as written, upper case included.
  // A space inside, a missing host, scheme or placeholder, or a scheme other than http and https
  // gives no value.
  const Case cases[] = {
      {"  https://example.com/s?q=%s \n", "https://example.com/s?q=%s"},
      {"HTTPS://Example.com/?q=%s", "HTTPS://Example.com/?q=%s"},
      {"https://example.com/s?q=", std::nullopt},
      {"https://exa mple.com/s?q=%s", std::nullopt},
      {"ftp://example.com/s?q=%s", std::nullopt},
      {"https:///s?q=%s", std::nullopt},
      {"example.com/?q=%s", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SearchEngineProfile::normalizedTemplate(c.text), c.expected) << c.text;
  // The icon keeps the scheme, host and port as written and drops path and query.
  EXPECT_EQ(SearchEngineProfile::iconURLForTemplate("HTTPS://Example.com:8443/x?q=%s")->string(),
            "HTTPS://Example.com:8443/favicon.ico");
  // The brackets must survive, because without them the port could not be told from the IPv6
  // address.
  EXPECT_EQ(SearchEngineProfile::iconURLForTemplate("http://[::1]:8080/?q=%s")->string(), "http://[::1]:8080/favicon.ico");
  EXPECT_EQ(SearchEngineProfile::iconURLForTemplate("https://example.com/x?q=%s")->string(),
            "https://example.com/favicon.ico");
}

TEST(SearchEngineCatalogue, CustomEngineIconComesFromTheEnginesOwnPort) {
  testsupport::LoopbackServer server;
  server.handle("/favicon.ico", testsupport::LoopbackResponse::text("icon"));
  const auto engine = SearchEngineProfile::makeCustom("Local", server.url("/search") + "?q=%s");
  ASSERT_TRUE(engine && engine->iconURL);
  EXPECT_EQ(engine->iconURL->string(), server.url("/favicon.ico"));
  runtime::HttpClient client;
  runtime::HttpRequest request;
  request.url = engine->iconURL->string();
  std::optional<runtime::HttpResult> answer;
  // The callback fills answer by reference once the main loop runs, so the test must spin before
  // it reads the result.
  client.send(std::move(request), [&](runtime::HttpResult result) { answer = std::move(result); });
  ASSERT_TRUE(testsupport::spinUntil([&] { return answer.has_value(); }));
  // Two layers are unwrapped: the optional says that the callback ran, and the result inside it
  // says whether there is a response.
  ASSERT_TRUE(*answer);
  EXPECT_TRUE((*answer)->isSuccess());
  EXPECT_EQ(server.requestCount("/favicon.ico"), 1u);
}

TEST(SearchEngineCatalogue, BuiltInsAllHaveValidTemplatesAndIcons) {
  // Pins the size of the catalogue, so adding or removing a built-in engine means changing this
  // number and the 19 in the locale test.
  ASSERT_EQ(SearchEngineProfile::allBuiltIns().size(), 19u);
  for (const auto& engine : SearchEngineProfile::allBuiltIns()) {
    EXPECT_TRUE(SearchEngineProfile::normalizedTemplate(engine.searchURLTemplate)) << engine.id;
    EXPECT_TRUE(engine.iconURL) << engine.id;
  }
}

TEST(SearchEngineCatalogue, CustomEngineMarksAndIdentity) {
  const auto wiki = SearchEngineProfile::makeCustom(" Wiki search ", "https://wiki.example/?q=%s");
  ASSERT_TRUE(wiki);
  EXPECT_EQ(wiki->name, "Wiki search");
  // The mark is the first two characters of the trimmed name, or the single one if there is no
  // second.
  EXPECT_EQ(wiki->mark, "Wi");
  EXPECT_TRUE(wiki->id.starts_with("custom:"));
  // The prefix "custom:" takes 7 characters and 36 more follow it.
  EXPECT_EQ(wiki->id.size(), 7u + 36u);
  EXPECT_EQ(SearchEngineProfile::makeCustom("X", "https://x.example/?q=%s")->mark, "X");
  // Grapheme clusters, not bytes or code points.
  EXPECT_EQ(SearchEngineProfile::makeCustom("e\u0301te", "https://x.example/?q=%s")->mark, "e\u0301t");
  EXPECT_FALSE(SearchEngineProfile::makeCustom("   ", "https://x.example/?q=%s"));
  EXPECT_FALSE(SearchEngineProfile::makeCustom("Name", "https://x.example/"));
}

TEST(SearchEngineCatalogue, LocaleChoosesOfferedEnginesAndDefault) {
  // Separator, script and encoding suffix make no difference as long as the region is CN.
  for (const char* china : {"zh_CN", "zh-CN", "zh-Hans_CN", "zh_CN.UTF-8"}) {
    const auto offered = SearchEngineProfile::builtIns(china);
    ASSERT_EQ(offered.size(), 4u) << china;
    EXPECT_EQ(offered.front().id, "baidu");
    EXPECT_EQ(SearchEngineProfile::defaultEngine(china).id, "baidu");
  }
  // The language alone is not enough: "zh" and "zh_TW" get the full list, as does an empty locale.
  for (const char* other : {"zh_TW", "zh", "en_US", ""}) {
    EXPECT_EQ(SearchEngineProfile::builtIns(other).size(), 19u) << other;
    EXPECT_EQ(SearchEngineProfile::defaultEngine(other).id, "google") << other;
  }
}

// The member home is built before the constructor body and destroyed after the destructor body, so
// both resets run while the temporary home exists. Without them the shared defaults could carry
// values from one test into the next.
class StoredEngines : public ::testing::Test {
protected:
  testsupport::TempTalvoHome home;
  StoredEngines() { runtime::UserDefaults::resetStandard(); }
  ~StoredEngines() override { runtime::UserDefaults::resetStandard(); }
  runtime::UserDefaults& defaults() { return runtime::UserDefaults::standard(); }
};

TEST_F(StoredEngines, SelectionFallsBackPerLocale) {
  EXPECT_EQ(SearchEngineProfile::loadSelectedEngine({}, "en_US", defaults()).id, "google");
  // A stored choice counts only if the locale offers it. "google" is not among the four engines
  // for zh_CN, so baidu wins, while "baidu" below is kept for de_DE because the full list contains
  // it.
  defaults().setString(SearchEngineProfile::selectedEngineKey, "google");
  EXPECT_EQ(SearchEngineProfile::loadSelectedEngine({}, "zh_CN", defaults()).id, "baidu");
  defaults().setString(SearchEngineProfile::selectedEngineKey, "baidu");
  EXPECT_EQ(SearchEngineProfile::loadSelectedEngine({}, "de_DE", defaults()).id, "baidu");
  // No custom engines are passed in, so this ID matches nothing and the locale's default is used.
  defaults().setString(SearchEngineProfile::selectedEngineKey, "custom:GONE");
  EXPECT_EQ(SearchEngineProfile::loadSelectedEngine({}, "de_DE", defaults()).id, "google");
}

TEST_F(StoredEngines, StoredListKeepsOnlyValidCustomEntries) {
  // Name and template are equal on purpose: both entries must survive, told apart only by their
  // IDs.
  auto first = *SearchEngineProfile::makeCustom("A", "https://a.example/?q=%s");
  auto second = *SearchEngineProfile::makeCustom("A", "https://a.example/?q=%s");
  SearchEngineProfile::saveCustomEngines({first, second}, defaults());
  const auto loaded = SearchEngineProfile::loadCustomEngines(defaults());
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0], first);
  EXPECT_NE(loaded[0].id, loaded[1].id);

  auto builtIn = first;
  builtIn.source = SearchEngineProfile::Source::builtIn;
  // The entry marked as built-in disappears over the round trip without taking its valid neighbour
  // along.
  SearchEngineProfile::saveCustomEngines({builtIn, second}, defaults());
  EXPECT_EQ(SearchEngineProfile::loadCustomEngines(defaults()), std::vector{second});

  const std::string unknownSource =
      R"([{"id":"x","name":"X","searchURLTemplate":"https://x.example/?q=%s","mark":"X","backgroundRGB":1,"foregroundRGB":2,"isRound":false,"source":"other"}])";
  // Writes the raw text, bypassing saveCustomEngines, so that loading alone has to cope with the
  // unknown source.
  defaults().setData(SearchEngineProfile::customEnginesKey, unknownSource);
  EXPECT_TRUE(SearchEngineProfile::loadCustomEngines(defaults()).empty());
  // Well-formed JSON of the wrong shape, an object in place of a list, also loads as no engines.
  defaults().setData(SearchEngineProfile::customEnginesKey, "{\"not\":\"a list\"}");
  EXPECT_TRUE(SearchEngineProfile::loadCustomEngines(defaults()).empty());
}

} // namespace
