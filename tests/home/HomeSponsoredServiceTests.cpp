// The sponsored service over real HTTPS: a loopback server with the test
// certificate, reached by names that the fail-closed test resolver maps to
// 127.0.0.1 (the title rule refuses numeric hosts and localhost). Covers the
// exchange and what it sends, naming by title, the body cap, the redirect
// rules, and a store without a service host that never connects.
#include <gtest/gtest.h>

#include "home/HomeSponsoredShortcutService.h"
#include "home/HomeSponsoredShortcutStore.h"
#include "runtime/UserDefaults.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"
#include "support/TestResolver.h"

namespace {

using testsupport::LoopbackRequest;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

constexpr const char* serviceName = "ads.example.com";
constexpr const char* brandName = "brand.example.org";

LoopbackResponse json(std::string body) {
  auto response = LoopbackResponse::text(std::move(body));
  response.contentType = "application/json";
  return response;
}

struct SponsoredServiceTest : ::testing::Test {
  testsupport::TestResolver resolver{{serviceName, brandName, "other.example.com"}};
  LoopbackServer server;
  std::unique_ptr<HomeSponsoredShortcutService> service;

  void SetUp() override {
    service = std::make_unique<HomeSponsoredShortcutService>(
        HomeSponsoredServiceSettings{authority(serviceName), "talvo.example.org"}, LoopbackServer::tlsDatabase());
  }

  std::string authority(const std::string& host) const {
    return host + ":" + std::to_string(server.port(LoopbackServer::Scheme::https));
  }
  std::string brandURL(const std::string& path) const { return server.httpsURL(path, brandName); }

  // The outcome of one refresh: outer empty while it runs.
  std::optional<HomeSponsoredRefresh> refresh(const std::vector<std::string>& held = {}, bool* answered = nullptr) {
    std::optional<std::optional<HomeSponsoredRefresh>> outcome;
    service->fetchRefresh("zh", "zh-Hans", held, [&](std::optional<HomeSponsoredRefresh> result) { outcome = result; });
    const bool done = testsupport::spinUntil([&] { return outcome.has_value(); });
    EXPECT_TRUE(done) << "the refresh never answered";
    if (answered) *answered = done;
    return outcome.value_or(std::nullopt);
  }
};

TEST_F(SponsoredServiceTest, AnExchangeSendsLanguageHeldAndHeadersAndNamesUnnamedEntriesByTitle) {
  const std::string unnamed = brandURL("/landing");
  auto answer = json(R"({"ads": [{"name": " Brand\tOne ", "url": "https://one.example.com/"},
                                 {"name": "   ", "url": ")" +
                     unnamed + R"("}],
                        "replace": true, "cache_ttl": 7200})");
  answer.headers.emplace_back("Set-Cookie", "id=1; Path=/; Secure");
  server.handle("/abcd/", answer);
  auto page = LoopbackResponse::html(std::string("<html><head><title>Caf\xe9 &amp; Co</title></head></html>"));
  page.contentType = "text/html; charset=windows-1252";
  server.handle("/landing", page);

  const auto result = refresh({"https://held.example.com/a b", "https://second.example.com/"});
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (HomeSponsoredRefresh{
                         {{"Brand One", "https://one.example.com/"}, {"Caf\u00e9 & Co", unnamed}}, true, 7200}));

  ASSERT_EQ(server.requestCount("/abcd/"), 1u);
  const LoopbackRequest& asked = server.requests().front();
  EXPECT_TRUE(asked.https);
  EXPECT_EQ(asked.query,
            "lang=zh&held1=https%3A%2F%2Fheld.example.com%2Fa%20b&held2=https%3A%2F%2Fsecond.example.com%2F");
  EXPECT_EQ(asked.header("Accept"), "application/json");
  EXPECT_EQ(asked.header("Accept-Language"), "zh-Hans");
  EXPECT_EQ(asked.header("Cache-Control"), "no-cache, no-store");
  EXPECT_EQ(asked.header("User-Agent"), std::nullopt);
  EXPECT_EQ(asked.header("Cookie"), std::nullopt);

  ASSERT_EQ(server.requestCount("/landing"), 1u);
  const LoopbackRequest& titled = server.requests().back();
  EXPECT_EQ(titled.header("User-Agent"), std::string(HomeSponsoredShortcutPolicy::titleUserAgent));
  EXPECT_EQ(titled.header("Accept"), "text/html,application/xhtml+xml");
  EXPECT_EQ(titled.header("Accept-Language"), "zh-Hans");

  // Nothing is kept between exchanges: the cookie is not sent back.
  refresh();
  ASSERT_EQ(server.requestCount("/abcd/"), 2u);
  for (const auto& request : server.requests()) EXPECT_EQ(request.header("Cookie"), std::nullopt);
}

TEST_F(SponsoredServiceTest, TitlesThatCannotBeFetchedLeaveTheHostAsName) {
  // A numeric, local or address host is never asked for its title.
  server.handle("/abcd/", json(R"({"ads": [{"url": ")" + server.httpsURL("/page") + R"("},
                                           {"url": ")" +
                               brandURL("/missing") + R"("}]})"));
  server.handle("/page", LoopbackResponse::html("<title>never asked</title>"));
  const auto result = refresh();
  ASSERT_TRUE(result);
  ASSERT_EQ(result->shortcuts.size(), 2u);
  EXPECT_EQ(result->shortcuts[0].name, "127.0.0.1");
  EXPECT_EQ(result->shortcuts[1].name, brandName);
  EXPECT_EQ(server.requestCount("/page"), 0u);
  EXPECT_EQ(server.requestCount("/missing"), 1u);
  EXPECT_FALSE(result->replace);
  EXPECT_FALSE(result->cacheTTL);
}

TEST_F(SponsoredServiceTest, BadAnswersFailTheExchange) {
  const std::string full = R"({"ads": []})";
  const std::string atCap = full + std::string(HomeSponsoredShortcutPolicy::maximumBodyBytes - full.size(), ' ');
  server.handle("/abcd/", json(atCap));
  EXPECT_EQ(refresh(), HomeSponsoredRefresh{});

  struct Case {
    const char* what;
    LoopbackResponse response;
  };
  auto chunked = json("");
  chunked.chunks = {atCap, " "};
  const Case cases[] = {
      {"one byte over, declared", json(atCap + " ")},
      {"one byte over, streamed", chunked},
      {"not JSON", json("<html>")},
      {"ads not an array", json(R"({"ads": {}})")},
      {"a server error", LoopbackResponse::withStatus(500, R"({"ads": []})")},
      {"a redirect to another host", LoopbackResponse::redirect(server.httpsURL("/abcd/", "other.example.com"))},
      {"a redirect to http",
       LoopbackResponse::redirect(server.url("/abcd/", LoopbackServer::Scheme::http, serviceName))},
      {"a redirect with user info", LoopbackResponse::redirect("https://u:p@" + authority(serviceName) + "/abcd/")},
      {"a redirect loop", LoopbackResponse::redirect("/abcd/")},
      {"no answer within the time limit", LoopbackResponse::never()},
  };
  for (const auto& c : cases) {
    server.handle("/abcd/", c.response);
    server.handle("/elsewhere/", json(R"({"ads": []})"));
    server.clearRequests();
    bool answered = false;
    EXPECT_EQ(refresh({}, &answered), std::nullopt) << c.what;
    ASSERT_TRUE(answered) << c.what;
    EXPECT_EQ(server.requestCount("/elsewhere/"), 0u) << c.what;
    // Refused hops were never sent: every request went to the service host over https.
    for (const auto& request : server.requests()) {
      EXPECT_TRUE(request.https) << c.what;
      EXPECT_EQ(request.host, authority(serviceName)) << c.what;
    }
  }

  // A redirect on the service's own host is followed.
  server.handle("/abcd/", LoopbackResponse::redirect("/elsewhere/"));
  EXPECT_EQ(refresh(), HomeSponsoredRefresh{});
}

TEST_F(SponsoredServiceTest, ATitleRedirectMayOnlyLeadToAnotherPublicHttpsPage) {
  server.handle("/abcd/", json(R"({"ads": [{"url": ")" + brandURL("/to-local") + R"("},
                                           {"url": ")" +
                               brandURL("/to-public") + R"("}]})"));
  server.handle("/to-local", LoopbackResponse::redirect(server.httpsURL("/titled", "localhost")));
  server.handle("/to-public", LoopbackResponse::redirect(server.httpsURL("/titled", "other.example.com")));
  server.handle("/titled", LoopbackResponse::html("<title>Titled</title>"));
  const auto result = refresh();
  ASSERT_TRUE(result);
  ASSERT_EQ(result->shortcuts.size(), 2u);
  EXPECT_EQ(result->shortcuts[0].name, brandName);
  EXPECT_EQ(result->shortcuts[1].name, "Titled");
  EXPECT_EQ(server.requestCount("/titled"), 1u);
}

TEST_F(SponsoredServiceTest, ServiceGoneMidExchangeAnswersNoOne) {
  server.handle("/abcd/", LoopbackResponse::never());
  bool called = false;
  service->fetchRefresh("other", "en", {}, [&](std::optional<HomeSponsoredRefresh>) { called = true; });
  TALVO_WAIT_UNTIL(server.requestCount("/abcd/") == 1);
  service.reset();
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(called);
}

TEST(HomeSponsoredWithoutService, NoHostMeansNoLookupNoConnectionAndNoRecords) {
  testsupport::TestResolver resolver{{serviceName}};
  LoopbackServer server;
  server.handle("/abcd/", json(R"({"ads": [{"name": "X", "url": "https://x.example.com/"}]})"));
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults{folder.path() / "defaults.json"};
  auto store = HomeSponsoredShortcutStore::withService(HomeSponsoredServiceSettings{"", "talvo.example.org"}, &defaults,
                                                       LoopbackServer::tlsDatabase());
  std::optional<std::vector<HomeSponsoredShortcut>> answer;
  store->shortcuts("other", "en", {}, foundation::Date::now(),
                   [&](std::vector<HomeSponsoredShortcut> shortcuts) { answer = std::move(shortcuts); });
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_EQ(answer, std::vector<HomeSponsoredShortcut>{});
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(resolver.lookups().empty());
  EXPECT_FALSE(defaults.contains(HomeSponsoredShortcutStore::cacheKey));
  EXPECT_FALSE(defaults.contains(HomeSponsoredShortcutStore::failureKey));
}

} // namespace
