/*
 * Checks that settings written through their setters come back from the defaults store under the
 * expected keys, and what a load gives for absent, out-of-range or unreadable values. The night
 * mode, bold, flash and global font tests use the shared standard defaults, so they clear or reset
 * what they touch. The site preferences and user agent tests build their own defaults on a file in
 * a temporary folder, which lets them begin empty.
 */
#include <gtest/gtest.h>

#include "runtime/UserDefaults.h"
#include "sitesettings/NativeFlashSetting.h"
#include "sitesettings/NightModeSetting.h"
#include "sitesettings/SitePreferencesState.h"
#include "sitesettings/UserAgentSettings.h"
#include "sitesettings/WebFontSettings.h"
#include "support/TempTalvoHome.h"

namespace {

TEST(SiteSettingsStore, NightModeAndBoldAreStoredUnderTheirKeys) {
  auto& defaults = runtime::UserDefaults::standard();
  // The shared defaults may already hold these keys, and the first two expectations are about the
  // values when nothing is stored.
  defaults.remove(NightModeSetting::defaultsKey);
  defaults.remove(WebFontSettings::boldEnabledKey);
  EXPECT_FALSE(NightModeSetting::isEnabled());
  EXPECT_FALSE(WebFontSettings::boldEnabled());
  NightModeSetting::setEnabled(true);
  WebFontSettings::setBoldEnabled(true);
  // The keys are spelled out here instead of using the constants, so changing a constant, which
  // would lose settings already stored, fails the test. The fallback is false, so a missing key
  // fails as well.
  EXPECT_EQ(defaults.boolValue("talvo.night-mode.enabled.v1", false), true);
  EXPECT_EQ(defaults.boolValue("talvo.web-font-bold-enabled", false), true);
  EXPECT_TRUE(NightModeSetting::isEnabled());
  EXPECT_TRUE(GlobalWebFont::stored().boldEnabled);
  NightModeSetting::setEnabled(false);
  WebFontSettings::setBoldEnabled(false);
  EXPECT_FALSE(NightModeSetting::isEnabled());
  EXPECT_FALSE(GlobalWebFont::stored().boldEnabled);
}

TEST(SiteSettingsStore, TheNativeFlashFlagIsStored) {
  EXPECT_FALSE(NativeFlashSetting::isPreferred());
  NativeFlashSetting::setPreferred(true);
  EXPECT_TRUE(NativeFlashSetting::isPreferred());
  EXPECT_TRUE(runtime::UserDefaults::standard().boolValue(NativeFlashSetting::defaultsKey));
  // Puts the shared flag back, since this test itself starts by expecting it to be off.
  NativeFlashSetting::setPreferred(false);
}

TEST(SiteSettingsStore, GlobalFontReadsTheStoredLimits) {
  auto& defaults = runtime::UserDefaults::standard();
  struct Case {
    std::int64_t stored;
    int expected;
  };
  // A stored 0 gives the normal 100 and not the minimum, while other values out of range move to
  // the nearest limit: 49 to the minimum, 301 to the maximum.
  const Case cases[] = {{0, 100}, {49, WebFontSettings::minimumScale}, {301, WebFontSettings::maximumScale}, {175, 175}};
  for (const auto& c : cases) {
    defaults.setInteger(WebFontSettings::scaleKey, c.stored);
    EXPECT_EQ(GlobalWebFont::stored().scale, c.expected) << c.stored;
  }
  defaults.remove(WebFontSettings::scaleKey);
}

TEST(SiteSettingsStore, SitePreferencesRoundTripAndUnreadableOnesAreKeptAside) {
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults(folder.path() / "defaults.json");
  EXPECT_EQ(SitePreferencesState::load(defaults), SitePreferencesState{});
  SitePreferencesState state;
  nembra::WebSitePreferences preferences;
  preferences.fontScale = 130;
  preferences.customCSS = "p{}";
  state.set(preferences, foundation::URL::parse("https://example.com/").value());
  state.save(defaults);
  EXPECT_EQ(SitePreferencesState::load(defaults), state);

  // A load that cannot read the data returns an empty state but first copies the raw bytes to the
  // backup key, so a later save does not destroy them.
  defaults.setData(SitePreferencesState::defaultsKey, "{not json");
  EXPECT_EQ(SitePreferencesState::load(defaults), SitePreferencesState{});
  EXPECT_EQ(defaults.dataValue(SitePreferencesState::unreadableBackupKey), "{not json");
  // This is valid JSON of the wrong shape, and it too loads as empty. It does not replace the
  // backup already held.
  defaults.setData(SitePreferencesState::defaultsKey, "[]");
  EXPECT_EQ(SitePreferencesState::load(defaults), SitePreferencesState{});
  EXPECT_EQ(defaults.dataValue(SitePreferencesState::unreadableBackupKey), "{not json"); // the first one stays
}

TEST(SiteSettingsStore, UserAgentChoicesLoadAndTheOverridesCanBeRemoved) {
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults(folder.path() / "defaults.json");
  // With nothing stored the global choice is the desktop agent. In phone mode, below, the global
  // agent is nullopt: no override is sent to the web view.
  EXPECT_EQ(UserAgentChoices::load(defaults), (UserAgentChoices{std::string(UserAgentSettings::desktopUserAgent), {}}));
  defaults.setString(UserAgentSettings::modeKey, "phone");
  std::map<std::string, UserAgentSiteOverride> overrides{{"example.com", {UserAgentMode::custom, "A/1"}}};
  UserAgentSettings::saveSiteOverrides(overrides, defaults);
  EXPECT_EQ(UserAgentChoices::load(defaults), (UserAgentChoices{std::nullopt, overrides}));
  UserAgentSettings::removeSiteOverrides(defaults);
  EXPECT_FALSE(defaults.contains(UserAgentSettings::siteOverridesKey));
}

} // namespace
