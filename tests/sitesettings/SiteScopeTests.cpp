/*
 * Checks how choices made for one site combine with the global ones, for user agents and for page
 * preferences. Choices are set through an address, filed under its site key and looked up again
 * from other addresses of that site. Where a site has no choice of its own, the global value shows
 * through. Addresses without a site, such as file addresses, cannot hold a choice.
 */
#include <gtest/gtest.h>

#include <functional>

#include "sitesettings/SitePreferencesState.h"
#include "sitesettings/UserAgentSettings.h"

namespace {

foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

const std::string desktop = UserAgentSettings::desktopUserAgent;

// Setting an override returns the key it was filed under, or nothing when the address has no site.
// The file address therefore leaves the count at two.
TEST(UserAgentChoices, ASiteOverrideAppliesAcrossItsSite) {
  UserAgentChoices choices{desktop, {}};
  EXPECT_EQ(choices.setSiteOverride({UserAgentMode::custom, " Agent/1 "}, url("https://m.example.co.uk/")),
            "example.co.uk");
  EXPECT_EQ(choices.setSiteOverride({UserAgentMode::phone, ""}, url("https://phone.example/")), "phone.example");
  EXPECT_FALSE(choices.setSiteOverride({UserAgentMode::phone, ""}, url("file:///tmp/page.html")));
  EXPECT_EQ(choices.siteOverrides.size(), 2u);
  struct Case {
    std::optional<std::string> address;
    std::optional<std::string> expected;
  };
  // A nullopt result is a real answer here: the phone override beats the global desktop agent by
  // asking for no replacement agent. A file address or no address at all falls back to the global
  // agent.
  const Case cases[] = {
      {"https://www.example.co.uk/a", "Agent/1"}, // trimmed custom text
      {"https://example.co.uk/", "Agent/1"},
      {"https://phone.example/", std::nullopt}, // phone: the web view's own
      {"https://other.example/", desktop},
      {"file:///tmp/page.html", desktop},
      {std::nullopt, desktop},
  };
  for (const auto& c : cases) {
    const auto address = c.address ? std::optional(url(*c.address)) : std::nullopt;
    EXPECT_EQ(choices.userAgent(address), c.expected) << c.address.value_or("(none)");
  }
}

// The last field of a selection says whether the site's agent differs from the global one. A
// custom text equal to the desktop agent does not differ from global desktop mode, although the
// modes do, but it does differ from global phone mode.
TEST(UserAgentChoices, SelectionComparesTheAgentsNotTheModes) {
  UserAgentChoices choices;
  choices.setSiteOverride({UserAgentMode::custom, desktop}, url("https://same.example/"));
  choices.setSiteOverride({UserAgentMode::phone, ""}, url("https://phone.example/"));
  struct Case {
    const char* address;
    UserAgentMode globalMode;
    UserAgentSelection expected;
  };
  const Case cases[] = {
      {"https://same.example/", UserAgentMode::desktop, {UserAgentMode::custom, desktop, false}},
      {"https://same.example/", UserAgentMode::phone, {UserAgentMode::custom, desktop, true}},
      {"https://phone.example/", UserAgentMode::phone, {UserAgentMode::phone, "", false}},
      {"https://phone.example/", UserAgentMode::desktop, {UserAgentMode::phone, "", true}},
      {"https://none.example/", UserAgentMode::custom, {UserAgentMode::custom, "Global/1", false}},
  };
  // The global text is passed in custom mode alone, so the site without an override shows that its
  // selection takes over both the global mode and its text.
  for (const auto& c : cases)
    EXPECT_EQ(choices.selection(url(c.address), c.globalMode, c.globalMode == UserAgentMode::custom ? "Global/1" : ""),
              c.expected)
        << c.address << " " << toRaw(c.globalMode);
}

// Each field is merged on its own: the site's value wins where it is set, otherwise the global
// font supplies it. Later steps rely on which fields each site was given here.
TEST(SitePreferencesState, SiteChoicesOverTheGlobalFont) {
  SitePreferencesState state;
  nembra::WebSitePreferences scaled;
  scaled.fontScale = 150;
  nembra::WebSitePreferences widthAndScale = scaled;
  widthAndScale.viewportWidth = 800;
  nembra::WebSitePreferences serifBold;
  serifBold.fontFamily = nembra::WebSiteFontFamily::serif;
  serifBold.boldText = false;
  EXPECT_TRUE(state.set(scaled, url("https://a.example.com/")));
  EXPECT_TRUE(state.set(widthAndScale, url("https://www.b.example.org/")));
  EXPECT_TRUE(state.set(serifBold, url("https://c.example/")));
  EXPECT_FALSE(state.set(scaled, url("file:///tmp/x.html")));
  EXPECT_EQ(state.bySite.size(), 3u);
  // Set through a.example.com and read through x.a.example.com: both are filed under example.com.
  EXPECT_EQ(state.preferences(url("https://x.a.example.com/")), scaled);

  // The fields are scale, family, bold switch and weight. The plain font has its switch off, yet
  // its weight of 600 still reaches the effective preferences.
  const GlobalWebFont plain{120, std::nullopt, false, 600};
  const GlobalWebFont bold{120, nembra::WebSiteFontFamily::sansSerif, true, 800};
  struct Case {
    const char* address;
    GlobalWebFont font;
    std::optional<int> scale;
    std::optional<nembra::WebSiteFontFamily> family;
    std::optional<bool> boldText;
    std::optional<int> weight;
  };
  // A global switch that is off leaves boldText unset instead of false, which keeps it apart from
  // a site's own false. That own false survives a global switch that is on, as c.example shows.
  const Case cases[] = {
      {"https://a.example.com/", plain, 150, std::nullopt, std::nullopt, 600}, // bold unset while the switch is off
      {"https://a.example.com/", bold, 150, nembra::WebSiteFontFamily::sansSerif, true, 800},
      {"https://c.example/", bold, 120, nembra::WebSiteFontFamily::serif, false, 800}, // the site's own "no bold"
      {"https://none.example/", plain, 120, std::nullopt, std::nullopt, 600},
  };
  for (const auto& c : cases) {
    const auto effective = state.effective(url(c.address), c.font);
    EXPECT_EQ(effective.fontScale, c.scale) << c.address;
    EXPECT_EQ(effective.fontFamily, c.family) << c.address;
    EXPECT_EQ(effective.boldText, c.boldText) << c.address;
    EXPECT_EQ(effective.fontWeight, c.weight) << c.address;
  }

  // A new global scale wins everywhere; a site with nothing else left goes.
  state.clearFontScales();
  // Of the three sites, example.com held a scale and nothing else, so it goes. example.org keeps
  // its width of 800 and c.example its family and bold choice.
  EXPECT_EQ(state.bySite.size(), 2u);
  EXPECT_FALSE(state.preferences(url("https://b.example.org/")).fontScale);
  EXPECT_EQ(state.preferences(url("https://b.example.org/")).viewportWidth, 800);
  // Setting no choices drops the site.
  EXPECT_TRUE(state.set({}, url("https://c.example/")));
  EXPECT_EQ(state.bySite.size(), 1u);
}

} // namespace
