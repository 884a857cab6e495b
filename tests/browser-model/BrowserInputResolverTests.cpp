/*
 * Pins down how typed text becomes a URL: it opens as an address when it looks like one, otherwise
 * it fills a search URL, and blank text or a search that cannot be built gives an error. A small
 * helper flattens both outcomes into one string, so that a table row can expect either. The
 * template, or the base URL when no template is given, matters only once a search is needed.
 */
#include <gtest/gtest.h>

#include "browser-model/BrowserInputResolver.h"
#include "foundation/URL.h"

using namespace ostrel;

namespace {
const std::string searchTemplate = "https://s.b/find?q=%s";

// The base URL names another host than searchTemplate, so a search built from the base by mistake
// would not match. An error turns into text such as "error emptyInput".
std::string resolved(std::string_view text, std::string_view templateText = searchTemplate) {
  const BrowserInputResolver resolver("https://base.example/search");
  const auto url = resolver.resolve(text, templateText);
  if (!url) return std::string("error ") + std::string(toRaw(url.error()));
  return url->string();
}

// Takes text that is already percent-encoded, so each expectation spells its escapes out by hand
// instead of relying on the code under test.
std::string search(std::string_view encoded) { return "https://s.b/find?q=" + std::string(encoded); }
} // namespace

TEST(BrowserInputResolverTest, ExampleTable) {
  struct Case {
    std::string text;
    std::string templateText;
    std::string expected;
  };
  const Case cases[] = {
      {"", searchTemplate, "error emptyInput"},
      {" \t\r\n  \n", searchTemplate, "error emptyInput"},
      {"  https://a.b/a?b=1  ", searchTemplate, "https://a.b/a?b=1"},
      {"HTTP://A.b", searchTemplate, "HTTP://A.b"},
      {"a.b", searchTemplate, "https://a.b"},
      {"a.b/path?x=1", searchTemplate, "https://a.b/path?x=1"},
      {"a.b:8080", searchTemplate, "https://a.b:8080"},
      // The machine itself, the local network and single-label names start over plain http.
      {"192.168.0.1", searchTemplate, "http://192.168.0.1"},
      {"127.0.0.1:8731", searchTemplate, "http://127.0.0.1:8731"},
      {"10.0.0.2/admin", searchTemplate, "http://10.0.0.2/admin"},
      {"localhost", searchTemplate, "http://localhost"},
      {"localhost/app", searchTemplate, "http://localhost/app"},
      {"localhost:3000", searchTemplate, "http://localhost:3000"},
      {"myhost:3000/x", searchTemplate, "http://myhost:3000/x"},
      {"app.localhost:8080", searchTemplate, "http://app.localhost:8080"},
      {"8.8.8.8", searchTemplate, "https://8.8.8.8"},
      {"myhost:port", searchTemplate, search("myhost:port")},
      {"my_host:3000", searchTemplate, search("my_host:3000")},
      {"LOCALHOST", searchTemplate, search("LOCALHOST")},
      {"123", searchTemplate, "https://123"},
      {"hello", searchTemplate, search("hello")},
      {"hello world", searchTemplate, search("hello%20world")},
      {"https://a b.c", searchTemplate, search("https://a%20b.c")},
      {"ftp://a.b", searchTemplate, search("ftp://a.b")},
      {"about:blank", searchTemplate, search("about:blank")},
      {"hello world", "https://s.b/find?q=%s&lang=%s", "https://s.b/find?q=hello%20world&lang=hello%20world"},
      {"a&b", "https://s.b/?q=%s", "https://s.b/?q=a%26b"},
      {"hello", "https://s.b/?q=hello", "error invalidSearchConfiguration"},
      {"hello", "%s", "error invalidSearchConfiguration"},
      {"hello", "ftp://s.b/?q=%s", "error invalidSearchConfiguration"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolved(c.text, c.templateText), c.expected) << "input: " << c.text << " template: " << c.templateText;
  }

  // With no template the search goes into the base URL as its q item, and the old query, src=home,
  // is dropped.
  const BrowserInputResolver withBase("https://s.b/?src=home");
  const auto base = withBase.resolve("a b");
  ASSERT_TRUE(base);
  EXPECT_EQ(base->string(), "https://s.b/?q=a%20b");
}

TEST(BrowserInputResolverTest, SearchTextIsTrimmedAndEncodedToDecodeBack) {
  EXPECT_EQ(resolved("  hello  "), search("hello"));
  EXPECT_EQ(resolved("\u3000hello\u2029"), search("hello")); // ideographic space, paragraph separator
  EXPECT_EQ(resolved("two\nlines"), search("two%0Alines"));
  // A raw + in a query is widely read as a space, so it has to be escaped.
  EXPECT_EQ(resolved("c++"), search("c%2B%2B"));
  EXPECT_EQ(resolved("a=b #1 100%"), search("a%3Db%20%231%20100%25"));
  // These marks may stand raw in a query value; &, =, +, # and % are escaped, since they could
  // change how the query splits or decodes.
  EXPECT_EQ(resolved("x -._~!$'()*,;:@/?"), search("x%20-._~!$'()*,;:@/?"));
  EXPECT_EQ(resolved("caf\xC3\xA9"), search("caf%C3%A9"));
  // A no-break space inside the text is white space: never a host.
  EXPECT_EQ(resolved("a.b\xC2\xA0" "c"), search("a.b%C2%A0c"));

  // Each text holds characters that would break a query if left raw. An unescaped & in "c++ a=b&c"
  // would give two items, and an unescaped # would cut the value short.
  for (const std::string text : {"c++ a=b&c", "100% é\n#x", "q?x=1&y=2+3"}) {
    const auto url = BrowserInputResolver("").resolve(text, searchTemplate);
    ASSERT_TRUE(url);
    const auto items = url->queryItems();
    ASSERT_EQ(items.size(), 1u) << text;
    EXPECT_EQ(items[0].value, text);
  }
}

TEST(BrowserInputResolverTest, OtherSchemesBecomeHostsOnlyWithADotBeforeTheFirstSlash) {
  EXPECT_EQ(resolved("mailto:a@b.c"), "https://mailto:a@b.c"); // "mailto:a@b.c" has a dot: https:// in front parses
  EXPECT_EQ(resolved("file:///etc/passwd"), search("file:///etc/passwd"));
  EXPECT_EQ(resolved("javascript:alert(1)"), search("javascript:alert(1)"));
  EXPECT_EQ(resolved("x.y:abc"), search("x.y:abc")); // has a dot, but the port is not a number
  EXPECT_EQ(resolved("1:2:3"), search("1:2:3")); // looks like a host, but "https://1:2:3" does not parse
  EXPECT_EQ(resolved("8080"), "https://8080");
  EXPECT_EQ(resolved("//a.b/x"), "https:////a.b/x"); // the host candidate skips leading slashes
}

// Only an address typed without a scheme may fall back to plain http.
TEST(BrowserInputResolverTest, ChoosesTheSchemeOnlyForAddressesTypedWithoutOne) {
  for (const char* typed : {"a.b", " a.b:8080/x ", "127.0.0.1:8731", "myhost:3000"})
    EXPECT_TRUE(BrowserInputResolver::choosesScheme(typed)) << typed;
  for (const char* typed : {"https://a.b", "HTTP://a.b", "hello", "hello world", "", "ftp://x"})
    EXPECT_FALSE(BrowserInputResolver::choosesScheme(typed)) << typed;
}

TEST(BrowserInputResolverTest, BrokenTemplatesFailOnlyWhenASearchIsNeeded) {
  // Broken in turn by a missing scheme, a scheme that is not http or https, a space in the host,
  // no host at all, and a capital S, which is not the placeholder.
  for (const char* broken : {"s.b/?q=%s", "ftp://s.b/?q=%s", "https://s b/?q=%s", "https:/path?q=%s", "%S"}) {
    EXPECT_EQ(resolved("hello", broken), "error invalidSearchConfiguration") << broken;
    EXPECT_EQ(resolved("a.b", broken), "https://a.b") << broken;
  }
  // Blank input is reported before the template is looked at.
  EXPECT_EQ(resolved("   ", "no template"), "error emptyInput");
  // Without a template the base URL's scheme is not checked, only its syntax.
  EXPECT_EQ(BrowserInputResolver("ftp://s.b/x?old=1#top").resolve("q")->string(), "ftp://s.b/x?q=q#top");
  // A bad base URL is not refused on construction; it surfaces when a search needs it.
  EXPECT_EQ(BrowserInputResolver("not a url").resolve("q").error(), BrowserInputError::invalidSearchConfiguration);
  EXPECT_EQ(BrowserInputResolver("not a url").resolve("a.b")->string(), "https://a.b");
}

TEST(BrowserInputResolverTest, ResolvesAMegabyteOfText) {
  std::string big(1 << 20, 'a');
  big[1000] = ' ';
  const auto url = BrowserInputResolver("https://s.b/").resolve(big, searchTemplate);
  ASSERT_TRUE(url);
  // The one space grows from one character to the three of %20, hence the 2 extra.
  EXPECT_EQ(url->string().size(), search("").size() + big.size() + 2);

  std::string host(1 << 20, 'b');
  host[10] = '.';
  EXPECT_EQ(BrowserInputResolver("").resolve(host, searchTemplate)->string(), "https://" + host);
}
