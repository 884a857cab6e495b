/*
 * Exercises URL and URLComponents from three sides: which texts parse, what each accessor reports,
 * and whether parts can be put together again. URL keeps the text it was given and answers
 * questions about it, while URLComponents holds editable parts and yields a string or URL only
 * when they fit together. Fixed tables cover the grammar and reference resolution. A seeded random
 * run at the end ties both types together by parsing, rebuilding and parsing again.
 */
#include <gtest/gtest.h>

#include <random>

#include "foundation/URL.h"
#include "foundation/URLComponents.h"

using namespace foundation;

TEST(URLParse, StrictReferenceCheck) {
  struct Case {
    const char* text;
    bool parses;
  };
  const Case cases[] = {
      {"https://a.b/a?b=1", true},
      {"HTTP://A.b", true},
      {"a.b:8080", true},          // scheme "a.b", path "8080"
      {"localhost:3000", true},
      {"about:blank", true},
      {"mailto:someone@example.com", true},
      {"//host/only", true},
      {"relative/path?x#y", true},
      {"", true},
      {"http://[::1]:80/", true},
      {"http://[2001:db8::7]/", true},
      {"http://[::ffff:192.0.2.1]/", true},
      {"http://[v7.fe:80]/", true},
      {"http://user:pw@host:1/", true},
      {"https://a.b/%41%7e", true},
      {"https://a.b:/", true},     // empty port is allowed by the grammar
      {"https://a b.c", false},    // space
      {"https://a.b/ x", false},
      {"https://a.b/\xC3\xA9", false}, // raw non-ASCII
      {"https://a.b/%4", false},
      {"https://a.b/%zz", false},
      {"https://a.b/?q=%", false},
      {"hello world", false},
      {"192.168.0.1:80", false},   // first segment with ':' but no valid scheme
      {"1abc:foo", false},
      {":nothing", false},
      {"http://a.b:80x/", false},
      {"http://[::1/", false},
      {"http://[1:2:3:4:5:6:7:8:9]/", false},
      {"http://[::1::2]/", false},
      {"http://a<b/", false},
      {"https://a.b/#frag#more", false},
      {"https://a.b/a\nb", false},
      {"http://a@b@c/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(URL::parse(c.text).has_value(), c.parses) << c.text;
  }
}

// Nothing is normalised on parsing: the mixed-case scheme and host come back as written, and the
// lowercased and decoded forms are separate accessors.
TEST(URLParse, KeepsTextAndReportsComponentsAsWritten) {
  const auto url = URL::parse("HTTP://User:Pw@A.b:8080/Some%20Path/file.TXT?x=1&y&z=a%26b#Frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->string(), "HTTP://User:Pw@A.b:8080/Some%20Path/file.TXT?x=1&y&z=a%26b#Frag");
  EXPECT_EQ(url->scheme(), "HTTP");
  EXPECT_EQ(url->lowercasedScheme(), "http");
  EXPECT_EQ(url->user(), "User");
  EXPECT_EQ(url->password(), "Pw");
  EXPECT_EQ(url->host(), "A.b");
  EXPECT_EQ(url->lowercasedHost(), "a.b");
  EXPECT_EQ(url->port(), 8080);
  EXPECT_EQ(url->path(), "/Some%20Path/file.TXT");
  EXPECT_EQ(url->decodedPath(), "/Some Path/file.TXT");
  EXPECT_EQ(url->lastPathComponent(), "file.TXT");
  EXPECT_EQ(url->query(), "x=1&y&z=a%26b");
  EXPECT_EQ(url->fragment(), "Frag");
  // The query is split before it is decoded, so the %26 in z=a%26b becomes part of the value
  // instead of starting a new item. A name without "=" has no value, which differs from an empty
  // one.
  const std::vector<URLQueryItem> items = {{"x", "1"}, {"y", std::nullopt}, {"z", "a&b"}};
  EXPECT_EQ(url->queryItems(), items);
}

TEST(URLParse, AuthorityPresenceIsTheHost) {
  EXPECT_FALSE(URL::parse("http:/path")->host());
  EXPECT_FALSE(URL::parse("mailto:a@b.c")->host());
  // An empty authority is still an authority: three slashes give an empty host, one slash gives
  // none.
  EXPECT_EQ(URL::parse("http:///path")->host(), "");
  EXPECT_FALSE(URL::parse("https://a.b")->port());
  // 99999 is above the largest port, 65535. The text still parses and only the port is reported as
  // missing; URLComponents::parse refuses the same kind of input.
  EXPECT_FALSE(URL::parse("https://a.b:99999/")->port());
  EXPECT_FALSE(URL::parse("https://a.b/")->query());
  // A bare "?" makes a query that is present but empty, and it yields no items, not one item with
  // an empty name.
  EXPECT_EQ(URL::parse("https://a.b/?")->query(), "");
  EXPECT_TRUE(URL::parse("https://a.b/?")->queryItems().empty());
}

TEST(URLParse, EqualityIsTextualAndCaseSensitive) {
  EXPECT_EQ(*URL::parse("https://a.b/"), *URL::parse("https://a.b/"));
  EXPECT_NE(*URL::parse("https://a.b/"), *URL::parse("https://A.b/"));
  EXPECT_NE(*URL::parse("https://a.b/"), *URL::parse("https://a.b"));
}

TEST(URLParse, ResolvesAgainstABase) {
  // Merging drops everything after the base path's last slash, so "g" replaces "d;p" and gives
  // /b/c/g. Surplus ".." segments stop at the root: "../../../g" has one more than /b/c/ can use
  // up and still gives /g.
  const auto base = URL::parse("http://a/b/c/d;p?q");
  ASSERT_TRUE(base);
  // Examples of RFC 3986 section 5.4.
  const std::pair<const char*, const char*> cases[] = {
      {"g:h", "g:h"},           {"g", "http://a/b/c/g"},     {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"}, {"/g", "http://a/g"},         {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"}, {"g?y", "http://a/b/c/g?y"}, {"#s", "http://a/b/c/d;p?q#s"},
      {"", "http://a/b/c/d;p?q"}, {".", "http://a/b/c/"},      {"..", "http://a/b/"},
      {"../g", "http://a/b/g"},  {"../../g", "http://a/g"},   {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},    {"g/../h", "http://a/b/c/h"}, {"g;x=1/../y", "http://a/b/c/y"},
  };
  for (const auto& [ref, expected] : cases) {
    const auto url = URL::parse(ref, *base);
    ASSERT_TRUE(url) << ref;
    EXPECT_EQ(url->string(), expected) << ref;
    // The URL remembers both the reference and its base, while string() is already resolved.
    // absoluteURL() lets go of the base.
    EXPECT_EQ(url->relativeString(), ref);
    ASSERT_NE(url->baseURL(), nullptr);
    EXPECT_EQ(url->absoluteURL().baseURL(), nullptr);
  }
  // Same text, with and without a base, are different URLs.
  EXPECT_NE(*URL::parse("g:h", *base), *URL::parse("g:h"));
}

TEST(URLParse, FileURLsRoundTripTheirPath) {
  // The "#" in the file name has to become %23, or the rest of the name would be read as a
  // fragment. The "ü" is escaped byte by byte, as %C3%BC.
  const auto url = URL::fileURL("/tmp/a b/ü#1.txt");
  EXPECT_EQ(url.string(), "file:///tmp/a%20b/%C3%BC%231.txt");
  EXPECT_TRUE(url.isFileURL());
  EXPECT_EQ(url.filePath(), "/tmp/a b/ü#1.txt");
  EXPECT_EQ(url.lastPathComponent(), "ü#1.txt");
  EXPECT_FALSE(URL::parse("https://a.b/x")->filePath());
}

TEST(URLComponentsTest, QueryItemsEncodeSeparatorsAndDecodeBack) {
  auto components = URLComponents::parse("https://s.b/path?src=home#top");
  ASSERT_TRUE(components);
  // "&", "=" and "#" inside a value would end the item, or the query, if left bare. "+" is escaped
  // too, because form decoders read it as a space. The item without a value is written without
  // "=".
  components->setQueryItems(std::vector<URLQueryItem>{{"q", "c++ a=b&c #1 100% é\n"}, {"flag", std::nullopt}});
  EXPECT_EQ(components->percentEncodedQuery, "q=c%2B%2B%20a%3Db%26c%20%231%20100%25%20%C3%A9%0A&flag");
  const auto url = components->url();
  ASSERT_TRUE(url);
  EXPECT_EQ(url->string(), "https://s.b/path?q=c%2B%2B%20a%3Db%26c%20%231%20100%25%20%C3%A9%0A&flag#top");
  const std::vector<URLQueryItem> back = {{"q", "c++ a=b&c #1 100% é\n"}, {"flag", std::nullopt}};
  EXPECT_EQ(url->queryItems(), back);
  // Literal query characters stay literal.
  components->setQueryItems(std::vector<URLQueryItem>{{"q", "-._~!$'()*,;:@/?"}});
  EXPECT_EQ(components->percentEncodedQuery, "q=-._~!$'()*,;:@/?");
  // No items at all removes the query together with its "?", and the fragment stays.
  components->setQueryItems(std::nullopt);
  EXPECT_EQ(components->string(), "https://s.b/path#top");
}

TEST(URLComponentsTest, RefusesPartsThatCannotFormAURL) {
  URLComponents components;
  components.scheme = "https";
  components.setHost("a.b");
  // After a host the path has to start with a slash; otherwise "a.b" and "relative" would run
  // together into one host.
  components.percentEncodedPath = "relative";
  EXPECT_FALSE(components.url());
  // setPath takes plain text and escapes it, whereas percentEncodedPath is taken as already
  // escaped. That is why the raw space in "bad path" further down is refused.
  components.setPath("/with space");
  EXPECT_EQ(components.string(), "https://a.b/with%20space");
  // Out of range for a port, so no URL can be formed until it is replaced.
  components.port = 70000;
  EXPECT_FALSE(components.url());
  components.port = 8080;
  EXPECT_EQ(components.string(), "https://a.b:8080/with%20space");

  URLComponents noHost;
  // Without a host, a path starting with "//" would be read back as an authority, and "a:b" as
  // scheme "a" with path "b". Both are refused because the text would not parse into the same
  // parts.
  noHost.percentEncodedPath = "//double";
  EXPECT_FALSE(noHost.string());
  noHost.percentEncodedPath = "a:b";
  EXPECT_FALSE(noHost.string());
  noHost.scheme = "1bad";
  noHost.percentEncodedPath = "x";
  EXPECT_FALSE(noHost.string());
  noHost.scheme = "urn";
  EXPECT_EQ(noHost.string(), "urn:x");
  noHost.percentEncodedPath = "bad path";
  EXPECT_FALSE(noHost.string());
}

TEST(URLComponentsTest, ParseKeepsEveryPart) {
  const auto components = URLComponents::parse("ftp://u:p@h:21/p?q#f");
  ASSERT_TRUE(components);
  EXPECT_EQ(components->scheme, "ftp");
  EXPECT_EQ(components->percentEncodedUser, "u");
  EXPECT_EQ(components->percentEncodedPassword, "p");
  EXPECT_EQ(components->percentEncodedHost, "h");
  EXPECT_EQ(components->port, 21);
  EXPECT_EQ(components->string(), "ftp://u:p@h:21/p?q#f");
  EXPECT_FALSE(URLComponents::parse("http://h:99999/"));
  EXPECT_FALSE(URLComponents::parse("http://h h/"));
}

TEST(URLParse, RandomTextNeverCrashesAndParsedPartsRebuildTheText) {
  // Characters that steer the parser between components, plus a few it must refuse.
  const std::string alphabet = "aZ09:/?#[]@%.-+~!$&'()*,;=_ \x7F\xC3\xA9\"<>\\^`{|}";
  // The fixed seed makes every run try the same texts, so a failure can be repeated.
  std::mt19937 random(7);
  int parsed = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const auto length = random() % 24;
    for (std::size_t k = 0; k < length; ++k) text.push_back(alphabet[random() % alphabet.size()]);
    const auto url = URL::parse(text);
    if (!url) continue;
    ++parsed;
    for (char c : text) {
      ASSERT_TRUE(c > 0x20 && c < 0x7F && std::string("\"<>\\^`{|} ").find(c) == std::string::npos) << text;
    }
    EXPECT_EQ(url->string(), text);
    const auto components = URLComponents::parse(text);
    // A URL may parse where its components do not, for instance with a port that is out of range.
    if (!components) continue;
    const auto rebuilt = components->string();
    ASSERT_TRUE(rebuilt) << text;
    // Compared as parts, not as text, since a port such as "080" is rebuilt without its leading
    // zero.
    EXPECT_EQ(URLComponents::parse(*rebuilt), components) << text;
    // Only an empty or zero-padded port is written differently.
    if (!url->hasAuthority()) {
      EXPECT_EQ(*rebuilt, text);
    }
  }
  // Guards against a loop that passes because hardly anything parsed. Empty texts alone parse
  // about 833 times (20000 / 24), so the bound also needs texts with content.
  EXPECT_GT(parsed, 1000);
}
