#include <gtest/gtest.h>

#include "browser-model/BrowserInputResolver.h"
#include "browser-model/InternationalAddress.h"

using namespace ostrel;

namespace {

const std::string searchTemplate = "https://s.b/find?q=%s";

std::string resolved(std::string_view text) {
  const auto url = BrowserInputResolver("https://base.example/search").resolve(text, searchTemplate);
  return url ? url->string() : std::string("error ") + std::string(toRaw(url.error()));
}

std::string search(std::string_view encoded) { return "https://s.b/find?q=" + std::string(encoded); }

std::string labels(int count) {
  std::string host;
  for (int i = 0; i < count; ++i) host += "a.";
  return host;
}

TEST(InternationalAddress, TypedAddressesInAnyScriptOpenTheirPage) {
  struct Case {
    std::string typed;
    std::string expected;
  };
  const Case cases[] = {
      {"münchen.de", "https://xn--mnchen-3ya.de"},
      {"例子.中国", "https://xn--fsqu00a.xn--fiqs8s"},
      {"例子。中国", "https://xn--fsqu00a.xn--fiqs8s"}, // ideographic full stop
      {"президент.рф", "https://xn--d1abbgf6aiiy.xn--p1ai"},
      {"https://de.wikipedia.org/wiki/Köln", "https://de.wikipedia.org/wiki/K%C3%B6ln"},
      {"ja.wikipedia.org/wiki/東京", "https://ja.wikipedia.org/wiki/%E6%9D%B1%E4%BA%AC"},
      {"https://münchen.de:8080/straße?q=ä#ö", "https://xn--mnchen-3ya.de:8080/stra%C3%9Fe?q=%C3%A4#%C3%B6"},
      {"Straße.de", "https://xn--strae-oqa.de"}, // not "strasse.de", another name
      {"HTTPS://MÜNCHEN.DE/", "HTTPS://xn--mnchen-3ya.de/"},
      {"user@münchen.de/x", "https://user@xn--mnchen-3ya.de/x"},
      {"http://[::1]:8080/ä", "http://[::1]:8080/%C3%A4"},
      {"xn--mnchen-3ya.de", "https://xn--mnchen-3ya.de"},
      {"https://аррӏе.com/", "https://xn--80ak6aa92e.com/"}, // opens, and is shown as punycode
      // Plainly a search.
      {"münchen", search("m%C3%BCnchen")},
      {"例子", search("%E4%BE%8B%E5%AD%90")},
      {"wetter münchen.de", search("wetter%20m%C3%BCnchen.de")},
      {"１２３", search("%EF%BC%91%EF%BC%92%EF%BC%93")}, // full-width digits: no host
      {"ftp://münchen.de", search("ftp://m%C3%BCnchen.de")},
      // Hostile: too long a name, dots alone, a joiner where none may stand.
      {"ü." + labels(300) + "de", search("%C3%BC." + labels(300) + "de")},
      {"。。。", search("%E3%80%82%E3%80%82%E3%80%82")},
      {"https://a\u200Db.de/", search("https://a%E2%80%8Db.de/")},
  };
  for (const auto& c : cases) EXPECT_EQ(resolved(c.typed), c.expected) << c.typed;
  // What follows a host's colon is no port unless digits: it is encoded like the rest, never handed on raw.
  EXPECT_EQ(asciiAddressText("http://[::1]:8\xC3\xBC/"), "http://[::1]:8%C3%BC/");
  EXPECT_EQ(asciiAddressText(std::string("//[]:\0=\x98r", 9)), std::string("//[]:\0=%98r", 11));
}

TEST(InternationalAddress, HostsShownInTheirScriptOnlyWhereTheyCannotPassForAnother) {
  struct Case {
    std::string address;
    std::string shown;
  };
  const Case cases[] = {
      {"https://xn--mnchen-3ya.de/a?b#c", "https://münchen.de/a?b#c"},
      {"https://user@XN--MNCHEN-3YA.DE:8080/x", "https://user@münchen.de:8080/x"},
      {"https://xn--fsqu00a.xn--fiqs8s/", "https://例子.中国/"},
      {"https://xn--d1abbgf6aiiy.xn--p1ai/", "https://президент.рф/"},
      {"https://xn--zckzah9945czlbtz6h.jp/", "https://日本語テスト.jp/"}, // Han with kana: one writing system
      // Mixed scripts and whole-script look-alikes of ASCII names stay punycode.
      {"https://xn--paypl-7ve.com/", "https://xn--paypl-7ve.com/"},
      {"https://xn--80ak6aa92e.com/", "https://xn--80ak6aa92e.com/"},
      // Nothing to show otherwise.
      {"https://www.example.com/K%C3%B6ln", "https://www.example.com/K%C3%B6ln"},
      {"https://xn--zz.de/", "https://xn--zz.de/"},
      {"about:blank", "about:blank"},
      {"not an address", "not an address"},
  };
  for (const auto& c : cases) EXPECT_EQ(displayedAddress(c.address), c.shown) << c.address;

  // What the field shows opens the same page again.
  for (const char* address : {"https://xn--mnchen-3ya.de/a", "https://xn--fsqu00a.xn--fiqs8s/"})
    EXPECT_EQ(resolved(displayedAddress(address)), address);
}

} // namespace
