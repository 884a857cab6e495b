/*
 * Checks the two steps that decide whether the consent page is shown: one locale identifier is
 * first worked out from the preferred languages, the current locale and the current region, then
 * judged together with the accepted flag.
 */
#include <gtest/gtest.h>

#include "app/consent/ConsentGate.h"

namespace {

struct GateCase {
  std::vector<std::string> preferred;
  std::string currentLocale;
  std::string currentRegion;
  bool accepted;
  bool showsConsent;
};

TEST(ConsentGate, ShowsOnlyForMainlandChineseUntilAccepted) {
  const std::vector<GateCase> cases{
      {{"zh-Hans-CN"}, "zh_CN", "CN", false, true},
      {{"zh-Hans"}, "en_US", "CN", false, true},   // completed with the current region
      {{}, "zh_CN", "CN", false, true},            // empty list: the current locale, underscore kept
      {{"zh-cn"}, "", "", false, true},
      {{"zh-Hant-TW"}, "zh_TW", "TW", false, false},
      {{"zh-Hans-SG"}, "zh_SG", "SG", false, false},
      {{"en-CN"}, "en_CN", "CN", false, false},
      {{"zh-Hans"}, "", "", false, false},
      {{"en-US", "zh-CN"}, "en_US", "US", false, false}, // only the first language counts
      {{"zh-Hans-CN"}, "zh_CN", "CN", true, false},
  };
  for (const auto& c : cases) {
    const std::string identifier = preferredLocaleIdentifier(c.preferred, c.currentLocale, c.currentRegion);
    // The rows carry no names, so a failing one is told by the identifier it produced.
    EXPECT_EQ(shouldShowPrivacyConsent(c.accepted, identifier), c.showsConsent) << identifier;
  }
}

// A tag without a region gets the current one after a hyphen, a tag with a region ignores the
// current one, and an empty region leaves "en" with no trailing hyphen.
TEST(ConsentGate, PreferredIdentifierIsCompletedOnlyWhenItNamesNoRegion) {
  EXPECT_EQ(preferredLocaleIdentifier({"zh-Hans"}, "zh_CN", "CN"), "zh-Hans-CN");
  EXPECT_EQ(preferredLocaleIdentifier({"zh-Hans-CN"}, "en_US", "US"), "zh-Hans-CN");
  EXPECT_EQ(preferredLocaleIdentifier({"en"}, "", ""), "en");
  EXPECT_EQ(preferredLocaleIdentifier({}, "zh_CN", "CN"), "zh_CN");
}

} // namespace
