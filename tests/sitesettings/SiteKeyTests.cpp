/*
 * Checks how an address is reduced to the key that settings are filed under: the registrable
 * domain by the public suffix list, or the host itself where there is no such domain. A table
 * drives UserAgentScope::domainFor with whole addresses, further checks give bare host text to
 * runtime::siteKeyOfHost, and the last test shows the effect on stored user agent choices.
 */
#include <gtest/gtest.h>

#include "runtime/SiteKey.h"
#include "sitesettings/UserAgentSettings.h"

namespace {

// value() throws if the text does not parse, so even the odd addresses below have to be accepted
// by the URL parser; the refusal under test comes later, from the key.
foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

// Builds a host of many one-letter labels: labels(300, "example.com") puts 600 characters before
// the tail.
std::string labels(int count, const std::string& tail) {
  std::string host;
  for (int i = 0; i < count; ++i) host += "a.";
  return host + tail;
}

TEST(SiteKey, RegistrableDomainsByThePublicSuffixList) {
  struct Case {
    std::string address;
    std::optional<std::string> key;
  };
  // The key is the public suffix plus one label: github.io is itself a suffix, so
  // news.alice.github.io gives alice.github.io, and a.b.example.co.uk gives example.co.uk. A host
  // that is just a suffix, such as co.uk, is its own key. Ports are dropped, and hosts that are
  // empty or all dots give no key.
  const Case cases[] = {
      // Sites under a shared private suffix are apart.
      {"https://alice.github.io/", "alice.github.io"},
      {"https://bob.github.io/x", "bob.github.io"},
      {"https://news.alice.github.io/", "alice.github.io"},
      {"https://one.blogspot.com/", "one.blogspot.com"},
      {"https://shop.example.co.at/", "example.co.at"},
      // Keys that settings were already filed under stay the same.
      {"https://a.b.example.co.uk/x", "example.co.uk"},
      {"https://www.example.co.jp/", "example.co.jp"},
      {"https://m.example.com.cn/", "example.com.cn"},
      {"https://p.q.co.kr/", "q.co.kr"},
      {"https://news.example.com/", "example.com"},
      {"https://example.com/", "example.com"},
      {"https://co.uk/", "co.uk"},
      {"https://github.io/", "github.io"},
      // Addresses and single labels are their own key.
      {"http://localhost:8080/", "localhost"},
      {"http://192.168.1.20:8080/", "192.168.1.20"},
      {"http://[::1]:8080/", "[::1]"},
      {"http://[2001:DB8::1]/", "[2001:db8::1]"},
      // Spelling does not make another site.
      {"https://www.example.com./", "example.com"},
      {"HTTPS://WWW.EXAMPLE.CO.UK/", "example.co.uk"},
      {"https://www.xn--mnchen-3ya.de/", "xn--mnchen-3ya.de"},
      {"https://www.m%C3%BCnchen.de/", "xn--mnchen-3ya.de"},
      {"https://www.M%C3%9CNCHEN.de/", "xn--mnchen-3ya.de"},
      // Hostile hosts.
      {"https://" + labels(300, "example.com") + "/", "example.com"},
      {"https://..../", std::nullopt},
      {"https:///path", std::nullopt},
      {"file:///tmp/page.html", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(UserAgentScope::domainFor(url(c.address)), c.key) << c.address;

  EXPECT_EQ(runtime::siteKeyOfHost("münchen.de"), "xn--mnchen-3ya.de");
  // Compares two spellings of one host with each other, so the Unicode and the Punycode form must
  // share a key whatever that key is.
  EXPECT_EQ(runtime::siteKeyOfHost("www.例子.中国"), runtime::siteKeyOfHost("www.xn--fsqu00a.xn--fiqs8s"));
  EXPECT_EQ(runtime::siteKeyOfHost(" .Example.COM. "), "example.com");
  EXPECT_EQ(runtime::siteKeyOfHost(std::string(70000, '.')), std::nullopt);
}

// The override is set on Alice's root page and must apply to her other pages, while Bob, under the
// same github.io suffix, still gets the global agent.
TEST(SiteKey, AChoiceForOneSiteUnderASharedSuffixStaysWithIt) {
  UserAgentChoices choices{UserAgentSettings::desktopUserAgent, {}};
  EXPECT_EQ(choices.setSiteOverride({UserAgentMode::custom, "Alice/1"}, url("https://alice.github.io/")),
            "alice.github.io");
  EXPECT_EQ(choices.userAgent(url("https://alice.github.io/post")), "Alice/1");
  EXPECT_EQ(choices.userAgent(url("https://bob.github.io/")), UserAgentSettings::desktopUserAgent);
}

} // namespace
