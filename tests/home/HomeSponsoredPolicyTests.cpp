// The rules of the sponsored tiles as tables: the request, what an answer may
// hold, keys and names, titles and their bytes, the redirect rules, merging
// and lifetimes.
#include <gtest/gtest.h>

#include "home/HomeSponsoredShortcutPolicy.h"

namespace {

using Policy = HomeSponsoredShortcutPolicy;

const HomeSponsoredServiceSettings settings{"ads.example.com:8443", "talvo.example.org"};

std::string queryOf(const runtime::HttpRequest& request) {
  const auto url = foundation::URL::parse(request.url);
  return url ? url->query().value_or("") : "";
}

std::vector<std::string> urls(const std::vector<HomeSponsoredShortcut>& shortcuts) {
  std::vector<std::string> out;
  for (const auto& entry : shortcuts) out.push_back(entry.url);
  return out;
}

TEST(HomeSponsoredPolicy, RequestCarriesTheLanguageGroupAndAtMostTwoEncodedHeldAddresses) {
  struct Case {
    std::string language;
    std::vector<std::string> held;
    std::string query;
  };
  const Case cases[] = {
      {"zh", {}, "lang=zh"},
      {"en", {}, "lang=other"},
      {"zh-Hans", {}, "lang=other"},
      {"", {}, "lang=other"},
      {"zh",
       {"https://a.example/x y", "https://b.example/", "https://c.example/"},
       "lang=zh&held1=https%3A%2F%2Fa.example%2Fx%20y&held2=https%3A%2F%2Fb.example%2F"},
      {"other", {"", "https://b.example/~a-b_c.d"}, "lang=other&held2=https%3A%2F%2Fb.example%2F~a-b_c.d"},
  };
  for (const auto& c : cases) {
    const auto request = Policy::makeRequest(settings, c.language, "zh-Hans", c.held);
    ASSERT_TRUE(request) << c.language;
    EXPECT_EQ(queryOf(*request), c.query) << c.language;
    EXPECT_TRUE(request->url.starts_with("https://ads.example.com:8443/abcd/?")) << request->url;
  }
  const auto request = Policy::makeRequest(settings, "en", "fr-CA", {});
  ASSERT_TRUE(request);
  EXPECT_EQ(request->headers, (runtime::HttpHeaders{{"Accept", "application/json"},
                                                    {"Accept-Language", "fr-CA"},
                                                    {"Cache-Control", "no-cache, no-store"}}));
}

TEST(HomeSponsoredPolicy, NoServiceHostOrAMalformedOneMakesNoRequest) {
  for (const std::string host :
       {"", "user@ads.example.com", "ads.example.com/path", "ads.example.com?x", "ads .com", "ads.example.com:99999"}) {
    const HomeSponsoredServiceSettings named{host, ""};
    EXPECT_FALSE(named.endpointURL()) << host;
    EXPECT_FALSE(Policy::makeRequest(named, "en", "en", {})) << host;
  }
  const HomeSponsoredServiceSettings capitals{"Ads.Example.com", ""};
  ASSERT_TRUE(capitals.endpointURL());
  EXPECT_EQ(capitals.endpointURL()->string(), "https://Ads.Example.com/abcd/");
}

TEST(HomeSponsoredPolicy, AnswersThatBreakTheFormatFailWhole) {
  for (const std::string body :
       {"", "not json", "[]", "{}", R"({"ads": {}})", R"({"ads": "x"})", R"({"ads": null})",
        R"({"ads": [{"name": 5, "url": "https://a.example/"}]})", R"({"ads": [{"url": 5}]})",
        R"({"ads": ["https://a.example/"]})",
        R"({"ads": [{"url": "https://a.example/"}, {"url": "https://b.example/"}, {"url": []}]})"}) {
    EXPECT_FALSE(Policy::candidates(body)) << body;
  }
}

TEST(HomeSponsoredPolicy, CandidatesAreValidatedDeduplicatedAndCutAtTwo) {
  const auto empty = Policy::candidates(R"({"ads": []})");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, Policy::Candidates{});

  const auto loose = Policy::candidates(
      R"({"ads": [{"url": null}, {"name": null, "url": " https://a.example/\n"}], "replace": "true", "cache_ttl": "60"})");
  ASSERT_TRUE(loose);
  EXPECT_EQ(*loose, (Policy::Candidates{{{"", "https://a.example/"}}, false, std::nullopt}));

  const auto read = Policy::candidates(R"({"ads": [
      {"name": "A", "url": "https://a.example/"},
      {"url": "HTTPS://WWW.A.example"},
      {"url": "https://a.example"},
      {"url": "ftp://b.example/"},
      {"url": "https://user:pw@b.example/"},
      {"url": "https:///nohost"},
      {"url": "https://a.example/Path"},
      {"url": "https://c.example/"}
    ], "replace": true, "cache_ttl": 3600.5, "extra": 1})");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (Policy::Candidates{{{"A", "https://a.example/"}, {"", "https://a.example/Path"}}, true, 3600.5}));
}

TEST(HomeSponsoredPolicy, AddressKeysAndFallbackNames) {
  EXPECT_EQ(Policy::addressKey("HTTPS://WWW.Example.COM/"), "https://example.com");
  EXPECT_EQ(Policy::addressKey(" https://example.com:8080/A?b=C#frag "), "https://example.com:8080/A?b=C");
  for (const std::string bad : {"https://u@example.com/", "https://u:p@example.com/", "ftp://example.com/",
                                "example.com", "https:///x", "not a url"}) {
    EXPECT_FALSE(Policy::addressKey(bad)) << bad;
  }
  EXPECT_EQ(Policy::fallbackName("https://WWW.Example.com/page"), "Example.com");
  EXPECT_EQ(Policy::fallbackName("https://wwwx.example.com/"), "wwwx.example.com");
  EXPECT_FALSE(Policy::fallbackName("https:///x"));
}

TEST(HomeSponsoredPolicy, NamesAreOneLineOfAtMost32Characters) {
  EXPECT_EQ(Policy::cleanedName("  Two\n\t words  "), "Two words");
  EXPECT_EQ(Policy::cleanedName("A\u3000\u00a0B"), "A B");
  EXPECT_FALSE(Policy::cleanedName(" \n\t\u3000"));
  EXPECT_EQ(Policy::cleanedName(std::string(40, 'x')), std::string(32, 'x'));
  const std::string cutOnSpace = "abcdefghijklmnopqrstuvwxyz01234 yz";
  EXPECT_EQ(Policy::cleanedName(cutOnSpace), "abcdefghijklmnopqrstuvwxyz01234");
  // Characters, not bytes or code points: an accent stays with its letter.
  std::string accented;
  for (int i = 0; i < 33; ++i) accented += "e\u0301";
  std::string expected;
  for (int i = 0; i < 32; ++i) expected += "e\u0301";
  EXPECT_EQ(Policy::cleanedName(accented), expected);
  EXPECT_FALSE(Policy::cleanedName("bad \xff bytes"));

  EXPECT_EQ(Policy::makeShortcut(" Brand ", "Title", "https://a.example/")->name, "Brand");
  EXPECT_EQ(Policy::makeShortcut("", "  Page\nTitle ", "https://a.example/")->name, "Page Title");
  EXPECT_EQ(Policy::makeShortcut(" ", std::nullopt, "https://www.a.example/")->name, "a.example");
  EXPECT_FALSE(Policy::makeShortcut("Brand", "Title", "mailto:a@a.example"));
}

TEST(HomeSponsoredPolicy, PageTitles) {
  struct Case {
    std::string html;
    std::optional<std::string> title;
  };
  const Case cases[] = {
      {R"(<html><HEAD><TITLE lang="en">A &amp; B</TITLE></HEAD>)", "A & B"},
      {"<title><b>Bold</b> text</title>", "Bold text"},
      {"<title>&amp;lt;&quot;&#39;&gt;</title>", "&lt;\"'>"}, // decoded once
      {"<title>caf&eacute; &euro;&nbsp;1</title>", "caf\u00E9 \u20AC\u00A01"},
      {"<title>two\nlines</title>", "two\nlines"},
      {"<title></title>", ""},
      {"<titles>no</titles><title>yes</title>", "yes"},
      {"<title>a <> b</title>", "a <> b"},
      {"<title>a <unclosed</title>", "a "}, // a tag that takes the rest as its attributes
      {"<p>no title</p>", std::nullopt},
      {"<title>never closed", "never closed"},
      {"<title never ends", ""},
      {"<!DOCTYPE html [<!ENTITY t SYSTEM \"file:///etc/hostname\">]><title>&t;</title>", "&t;"},
  };
  for (const auto& c : cases) EXPECT_EQ(Policy::pageTitle(c.html), c.title) << c.html;
}

TEST(HomeSponsoredPolicy, PageBytesDecodeByTheirCharsetThenUtf8ThenLatin1) {
  struct Case {
    std::string bytes;
    std::optional<std::string> contentType;
    std::string text;
  };
  const Case cases[] = {
      {"\x80 caf\xe9", "text/html; charset=windows-1252", "\u20ac caf\u00e9"},
      {"caf\xe9", "TEXT/HTML;CHARSET=ISO-8859-1", "caf\u00e9"},
      {"caf\xe9", "text/html; charset=latin1", "caf\u00e9"},
      {"caf\xc3\xa9", "text/html;\tcharset=utf8", "caf\u00e9"},
      {"caf\xe9", "text/html; charset=koi8-r", "caf\u00e9"},
      {"caf\xc3\xa9", "text/html; charset=\"iso-8859-1\"", "caf\u00e9"},
      {"caf\xe9", "text/html; charset=\"utf-8\"", "caf\u00e9"},
      {"caf\xc3\xa9", std::nullopt, "caf\u00e9"},
      {"\x80", std::nullopt, "\u0080"},
  };
  for (const auto& c : cases) EXPECT_EQ(Policy::decodeText(c.bytes, c.contentType), c.text) << c.bytes;
}

TEST(HomeSponsoredPolicy, OnlyPublicHttpsAddressesHaveTheirTitleFetched) {
  struct Case {
    std::string address;
    bool isPublic;
  };
  const Case cases[] = {
      {"https://brand.example.com/", true},
      {"HTTPS://Brand.Example.com:8443/x", true},
      {"http://brand.example.com/", false},
      {"https://u@brand.example.com/", false},
      {"https://127.0.0.1/", false},
      {"https://1.2/", false},
      {"https://\uff11.\uff12/", false},
      {"https://localhost/", false},
      {"https://printer.local/", false},
      {"https://a.internal/", false},
      {"https://a.test/", false},
      {"https://a.invalid/", false},
      {"https://intranet/", false},
      {"https://[::1]/", false},
      {"https:///x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Policy::isPublicHTTPSURL(c.address), c.isPublic) << c.address;
    EXPECT_EQ(Policy::makeTitleRequest(c.address, "en").has_value(), c.isPublic) << c.address;
  }
  const auto request = Policy::makeTitleRequest("https://brand.example.com/", "de");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->headers, (runtime::HttpHeaders{{"Accept", "text/html,application/xhtml+xml"},
                                                    {"Accept-Language", "de"},
                                                    {"Cache-Control", "no-cache, no-store"}}));
}

TEST(HomeSponsoredPolicy, RedirectRules) {
  const auto service = HomeSponsoredRedirectPolicy::sameHTTPSHost("ads.example.com");
  EXPECT_TRUE(service.allows("https://ADS.example.com:9/other"));
  EXPECT_FALSE(service.allows("https://other.example.com/"));
  EXPECT_FALSE(service.allows("http://ads.example.com/"));
  EXPECT_FALSE(service.allows("https://u:p@ads.example.com/"));
  EXPECT_FALSE(service.allows("not a url"));
  EXPECT_FALSE(HomeSponsoredRedirectPolicy::sameHTTPSHost(std::nullopt).allows("https://ads.example.com/"));

  const auto titles = HomeSponsoredRedirectPolicy::publicHTTPS();
  EXPECT_TRUE(titles.allows("https://elsewhere.example.org/"));
  EXPECT_FALSE(titles.allows("https://localhost/"));
  EXPECT_FALSE(titles.allows("http://elsewhere.example.org/"));
}

TEST(HomeSponsoredPolicy, MakerEntriesKeepTheirPlaceUnlessReplaced) {
  const HomeSponsoredShortcut a{"A", "https://talvo.example.org/a"};
  const HomeSponsoredShortcut b{"B", "https://b.example.com/"};
  const HomeSponsoredShortcut c{"C", "https://c.example.com/"};
  const HomeSponsoredShortcut d{"D", "https://d.example.com/"};
  const HomeSponsoredShortcut aAgain{"A2", "https://TALVO.example.org/a/"};
  struct Case {
    std::vector<HomeSponsoredShortcut> held, incoming;
    bool replace;
    std::vector<std::string> result;
  };
  const Case cases[] = {
      {{a, b}, {c, d}, false, {a.url, c.url}},
      {{b, a}, {c, d}, false, {c.url, a.url}},
      {{a, b}, {c, d}, true, {c.url, d.url}},
      {{a, b}, {}, false, {a.url}},
      {{a}, {aAgain, d}, false, {a.url, d.url}},
      {{}, {c, c, d, b}, false, {c.url, d.url}},
      {{}, {{"", "https://e.example.com/"}}, false, {"https://e.example.com/"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(urls(Policy::merged(c.held, c.incoming, c.replace, settings)), c.result);
  }
  EXPECT_TRUE(settings.isMakerHost("TALVO.example.org"));
  EXPECT_TRUE(settings.isMakerHost("x.talvo.example.org"));
  EXPECT_FALSE(settings.isMakerHost("nottalvo.example.org"));
  EXPECT_FALSE((HomeSponsoredServiceSettings{"ads.example.com", ""}.isMakerHost("example.")));
}

TEST(HomeSponsoredPolicy, SanitisingNamesKeysAndCuts) {
  const auto kept = Policy::sanitized({{"One", "https://a.example/"},
                                       {"Same", "https://www.a.example"},
                                       {"", "mailto:x@y.example"},
                                       {" ", "https://www.b.example/"},
                                       {"Three", "https://c.example/"}});
  EXPECT_EQ(kept, (std::vector<HomeSponsoredShortcut>{{"One", "https://a.example/"},
                                                      {"b.example", "https://www.b.example/"}}));
}

TEST(HomeSponsoredPolicy, LifetimeFromTheServiceIsClamped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<std::optional<double>, double> cases[] = {
      {30, 600},   {600, 600},   {3600, 3600},  {10'000'000, 604'800}, {std::nullopt, 86'400},
      {0, 86'400}, {-5, 86'400}, {nan, 86'400}, {inf, 86'400},
  };
  for (const auto& [ttl, lifetime] : cases) EXPECT_EQ(Policy::cacheDuration(ttl), lifetime) << ttl.value_or(-1);
}

} // namespace
