#include <gtest/gtest.h>

#include "app/images/LimitedImageDecoding.h"
#include "home/FaviconTestImages.h"
#include "home/HomeFaviconStore.h"

namespace {

using Store = HomeFaviconStore;
using foundation::URL;

URL url(const std::string& text) { return URL::parse(text).value(); }

std::optional<std::vector<std::string>> texts(const std::optional<std::vector<URL>>& urls) {
  if (!urls) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& u : *urls) out.push_back(u.string());
  return out;
}

std::vector<std::string> fixedAt(const std::string& origin) {
  return {origin + "/apple-touch-icon.png", origin + "/apple-touch-icon-precomposed.png", origin + "/favicon.ico"};
}

} // namespace

TEST(HomeFaviconRules, FixedCandidates) {
  using List = std::optional<std::vector<std::string>>;
  struct Case {
    const char* page;
    List candidates;
  };
  const List none = std::nullopt;
  const List empty = std::vector<std::string>{};
  const Case cases[] = {
      {"http://news.example/a?b#c", fixedAt("https://news.example")},
      {"http://news.example:80/", fixedAt("https://news.example")},
      {"HTTPS://Shop.Example:8443/path?q=1#f", fixedAt("HTTPS://Shop.Example:8443")},
      {"https://localhost/", fixedAt("https://localhost")},
      {"https://user:pw@site.example/", fixedAt("https://user:pw@site.example")},
      {"http://news.example:8080/", empty},
      {"http://localhost/", empty},
      {"http://printer.local/", empty},
      {"http://PRINTER.LOCAL/", empty},
      {"http://192.168.0.1/", empty},
      {"http://[::1]/", empty},
      // Not a dotted IPv4 literal, so an ordinary name.
      {"http://1.2.3/", fixedAt("https://1.2.3")},
      {"http://1.2.3.256/", fixedAt("https://1.2.3.256")},
      {"http://1..2.3/", fixedAt("https://1..2.3")},
      {"ftp://news.example/", none},
      {"about:blank", none},
      {"https:///path", none},
  };
  for (const auto& c : cases) EXPECT_EQ(texts(Store::candidateURLs(url(c.page))), c.candidates) << c.page;
}

TEST(HomeFaviconRules, DeclaredIcons) {
  const auto https = url("https://site.example/page");
  const auto http = url("http://site.example/page");
  const std::vector<URL> mixed{url("http://site.example/a.png"),  url("https://cdn.example/b.png"),
                               url("http://cdn.example/c.png"),   url("data:image/png;base64,AA=="),
                               url("https://site.example/d.png"), url("/relative.png")};
  EXPECT_EQ(texts(Store::declaredCandidateURLs(https, mixed)),
            (std::vector<std::string>{"https://cdn.example/b.png", "https://site.example/d.png"}));
  EXPECT_EQ(texts(Store::declaredCandidateURLs(http, mixed)),
            (std::vector<std::string>{"https://site.example/a.png", "https://cdn.example/b.png",
                                      "https://site.example/d.png"}));
  // The http and https spellings of one address give one entry.
  EXPECT_EQ(texts(Store::declaredCandidateURLs(
                http, {url("http://site.example:80/i.png"), url("https://site.example/i.png")})),
            (std::vector<std::string>{"https://site.example/i.png"}));
  std::vector<URL> thirteen;
  for (int i = 0; i < 13; ++i) thirteen.push_back(url("https://site.example/" + std::to_string(i) + ".png"));
  const auto kept = Store::declaredCandidateURLs(https, thirteen);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->size(), 12u);
  EXPECT_EQ(kept->back().string(), "https://site.example/11.png");
  EXPECT_FALSE(Store::declaredCandidateURLs(url("ftp://site.example/"), thirteen));
  EXPECT_FALSE(Store::declaredCandidateURLs(url("about:blank"), thirteen));
  EXPECT_EQ(texts(Store::declaredCandidateURLs(http, {url("http://localhost/x.png")})), std::vector<std::string>{});

  EXPECT_EQ(Store::secureIconURL(url("http://a.example:80/i.png?x#y"))->string(), "https://a.example/i.png?x#y");
  EXPECT_FALSE(Store::secureIconURL(url("http://a.example:81/i.png")));
  EXPECT_FALSE(Store::secureIconURL(url("ftp://a.example/i.png")));
}

TEST(HomeFaviconRules, RefererOnlyForThePagesOwnHost) {
  const auto page = url("http://Site.example:80/deep/page?q=1#f");
  EXPECT_EQ(Store::refererURL(url("https://site.example/i.png"), page)->string(), "http://Site.example:80/");
  EXPECT_FALSE(Store::refererURL(url("https://cdn.example/i.png"), page));
  EXPECT_FALSE(Store::refererURL(url("https://site.example/i.png"), std::nullopt));
}

TEST(HomeFaviconRules, ImageTestAndSizeGuard) {
  EXPECT_TRUE(Store::isDecodableImage(testsupport::plainImage(32, 32)));
  EXPECT_TRUE(Store::isDecodableImage(testsupport::plainImage(4096, 1)));
  EXPECT_FALSE(Store::isDecodableImage(testsupport::plainImage(4097, 1)));
  EXPECT_FALSE(Store::isDecodableImage(favicontest::decompressionBombPNG()));
  EXPECT_FALSE(Store::isDecodableImage("<html><body>not found</body></html>"));
  EXPECT_FALSE(Store::isDecodableImage(""));
  EXPECT_TRUE(Store::isDecodableImage(favicontest::pngOfSize(Store::maximumIconBytes)));

  // One guard, each caller with its own limit.
  const auto wide = testsupport::plainImage(300, 2);
  EXPECT_TRUE(decodeImageWithinLimit(wide, {.maximumSide = 300}));
  EXPECT_FALSE(decodeImageWithinLimit(wide, {.maximumSide = 299}));
  EXPECT_TRUE(decodeImageWithinLimit(wide, {.maximumPixels = 600}));
  EXPECT_FALSE(decodeImageWithinLimit(wide, {.maximumPixels = 599}));
  EXPECT_FALSE(decodeImageWithinLimit(favicontest::decompressionBombPNG(), {.maximumPixels = 100'000'000}));

  EXPECT_EQ(Store::fileName("example.com"), "ZXhhbXBsZS5jb20");
  // "~~~" and "?" "?>" hold the bytes that encode as "+" and "/".
  EXPECT_EQ(Store::fileName("~~~"), "fn5-");
  EXPECT_EQ(Store::fileName("?\x3f>"), "Pz8-");
  EXPECT_EQ(Store::fileName("?\x3f?"), "Pz8_");
  EXPECT_EQ(Store::cacheKey(url("HTTP://WWW.Example.COM:8080/x")), "www.example.com");
  EXPECT_FALSE(Store::cacheKey(url("about:blank")));
}
