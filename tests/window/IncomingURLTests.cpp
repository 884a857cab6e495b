/*
 * Checks how routeIncomingURL sorts an incoming address into a kind, and what urlControlEffects
 * makes of the name and value items found in it. Most cases go as text through the route helper,
 * which parses them first, and then look at the kind, the optional link or the controls of the
 * result. The last test passes control lists straight to urlControlEffects, with no URL involved.
 */
#include "window/IncomingURLRoute.h"

#include <gtest/gtest.h>

namespace {

using Kind = IncomingURLRoute::Kind;

// A text that does not parse is recorded as a failure and gives a default route, so an empty URL
// is never dereferenced.
IncomingURLRoute route(const std::string& text) {
  auto url = foundation::URL::parse(text);
  EXPECT_TRUE(url) << text;
  return url ? routeIncomingURL(*url) : IncomingURLRoute{};
}

} // namespace

TEST(IncomingURLRouteTest, KindsBySchemeAndHost) {
  const std::vector<std::pair<std::string, Kind>> cases = {
      {"https://example.com/a", Kind::webPage},
      {"HTTP://example.com", Kind::webPage},
      {"file:///home/user/book.epub", Kind::file},
      {"talvo://open?url=example.com", Kind::ownScheme},
      {"TALVOS://OPEN?url=example.com", Kind::ownScheme},
      {"talvo://open", Kind::ownScheme},
      {"talvo://other?url=https%3A%2F%2Fexample.com", Kind::ignored},
      {"talvo:open?url=example.com", Kind::ignored},
      {"javascript:alert(1)", Kind::ignored},
      {"data:text/html,hi", Kind::ignored},
      {"blob:https://example.com/1", Kind::ignored},
      {"about:blank", Kind::ignored},
      {"ftp://example.com/file", Kind::ignored},
      {"mailto:someone@example.com", Kind::ignored},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(route(text).kind, kind) << text;
}

TEST(IncomingURLRouteTest, OwnSchemeLinkIsDecodedAndTrimmed) {
  // The two %20 in front and the %0A at the end are trimmed after decoding; the %20 inside stays
  // as a space.
  auto r = route("talvo://open?url=%20%20https%3A%2F%2Fexample.com%2Fa%20b%0A&x=1");
  EXPECT_EQ(r.link, "https://example.com/a b");
  EXPECT_TRUE(r.controls.empty());

  // An empty link and a missing one are told apart: "" against nullopt.
  EXPECT_EQ(route("talvo://open?url=").link, "");
  EXPECT_EQ(route("talvo://open").link, std::nullopt);
  // The link item's name is compared exactly.
  EXPECT_EQ(route("talvo://open?URL=example.com").link, std::nullopt);
  // Typed-text links (a host with a port, a search) go on to the address rules.
  EXPECT_EQ(route("talvo://open?url=localhost:8080").link, "localhost:8080");
  EXPECT_EQ(route("talvo://open?url=two%20words").link, "two words");
}

TEST(IncomingURLRouteTest, OwnSchemeLinksOfOtherSchemesAreDropped) {
  for (const std::string link : {"javascript%3Aalert(1)", "file%3A%2F%2F%2Fetc%2Fpasswd", "data%3Atext%2Fhtml%2Chi",
                                 "ABOUT%3Ablank", "blob%3Ahttps%3A%2F%2Fa.example%2F1", "ftp%3A%2F%2Fexample.com"}) {
    EXPECT_EQ(route("talvo://open?talvobrowser1flash=1&url=" + link).kind, Kind::ignored) << link;
  }
}

TEST(IncomingURLRouteTest, ControlsKeepUrlOrderAndOnlyKnownNamesWithValues) {
  auto r = route("talvo://open?url=example.com&talvobrowser1flash=1&other=2&talvobrowser1time&"
                 "TALVOBROWSER1FLASH=1&talvobrowser1orientation=landscape&talvobrowser1flash=0");
  // Of seven items three remain. The time item has no value, the capitalised name does not match,
  // and the repeated flash is kept in its place.
  const URLControls expected = {{"talvobrowser1flash", "1"},
                                {"talvobrowser1orientation", "landscape"},
                                {"talvobrowser1flash", "0"}};
  EXPECT_EQ(r.controls, expected);
}

TEST(URLControlEffectsTest, LaterItemsWinAndOddValuesAreIgnored) {
  struct Case {
    URLControls controls;
    URLControlEffects effects;
  };
  // In each effect the first value comes from flash and the second from time. Time 0 followed by 2
  // stays false, since the odd value is skipped and does not clear the earlier one.
  const std::vector<Case> cases = {
      {{}, {}},
      {{{"talvobrowser1flash", "1"}, {"talvobrowser1flash", "0"}}, {false, std::nullopt}},
      {{{"talvobrowser1flash", "true"}}, {}},
      {{{"talvobrowser1time", "1"}}, {std::nullopt, true}},
      {{{"talvobrowser1time", "0"}, {"talvobrowser1time", "2"}}, {std::nullopt, false}},
      {{{"talvobrowser1fullscreen", "1"}, {"talvobrowser1orientation", "portrait"}}, {}},
      {{{"somethingelse", "1"}}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(urlControlEffects(c.controls), c.effects);
}
