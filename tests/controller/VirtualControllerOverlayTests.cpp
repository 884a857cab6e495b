/*
 * Checks the value types an overlay is configured with and the lookup of its texts. Language tags
 * are reduced to a supported one before a text is chosen, with English and then the key itself as
 * fallbacks. The configuration tests fix the defaults, the filter that decides which buttons are
 * shown, and equality. The last test pins the JSON form of the layouts, both as exact text and
 * through a round trip.
 */
#include <gtest/gtest.h>

#include "foundation/JsonCoding.h"
#include "language/LocalizationKey.h"
#include "virtualcontroller/VirtualControllerLocalization.h"
#include "virtualcontroller/VirtualControllerOverlayTypes.h"

namespace {

// For Chinese, either the script Hant or one of the regions TW, HK and MO is enough for zh-Hant,
// so zh-Hans-TW gives zh-Hant although its script says otherwise. Case, an underscore and an
// encoding suffix don't matter: de_DE.UTF-8 becomes de. An unsupported language or an empty tag
// gives en.
TEST(VirtualControllerLocalization, NormalizesLanguageTags) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"zh-TW", "zh-Hant"}, {"zh-HK", "zh-Hant"},      {"zh-MO", "zh-Hant"},  {"zh", "zh-Hans"},
      {"zh-CN", "zh-Hans"}, {"zh-SG", "zh-Hans"},      {"zh-Hant-CN", "zh-Hant"}, {"zh-Hans-TW", "zh-Hant"},
      {"zh-Hans", "zh-Hans"}, {"zh-hans", "zh-Hans"},  {"pt-PT", "pt-BR"},    {"pt-BR", "pt-BR"},
      {"in-ID", "id"},      {"fr-CA", "fr"},           {"sv-SE", "en"},       {"", "en"},
      {"de_DE.UTF-8", "de"}, {"ar", "ar"},             {"TR", "tr"},
  };
  for (const auto& [tag, expected] : cases) EXPECT_EQ(VirtualControllerLocalization::normalizedLanguageTag(tag), expected) << tag;
  const auto& tags = VirtualControllerLocalization::supportedLanguageTags();
  ASSERT_EQ(tags.size(), 17u);
  EXPECT_EQ(tags.front(), "en");
  EXPECT_EQ(tags.back(), "vi");
}

TEST(VirtualControllerLocalization, FallsBackToEnglishThenToTheKey) {
  const auto english = VirtualControllerLocalization::string(l10nKey("controller.cancel"), "en");
  EXPECT_EQ(english, "Cancel");
  EXPECT_EQ(VirtualControllerLocalization::string(l10nKey("controller.cancel"), "ja"), "キャンセル");
  // An unknown language still finds the English text, while an unknown key comes back unchanged,
  // even for a supported language.
  EXPECT_EQ(VirtualControllerLocalization::string(l10nKey("controller.cancel"), "xx-YY"), english);
  EXPECT_EQ(VirtualControllerLocalization::string("controller.noSuchText", "de"), "controller.noSuchText");
}

TEST(VirtualControllerOverlayConfiguration, Defaults) {
  const VirtualControllerOverlayConfiguration configuration;
  EXPECT_FALSE(configuration.isVisible);
  EXPECT_TRUE(configuration.isEnabled);
  EXPECT_EQ(configuration.sessionID, "unbound");
  EXPECT_EQ(configuration.mode, VirtualControllerOverlayConfiguration::Mode::playing);
  EXPECT_EQ(configuration.opacity, 0.55);
  EXPECT_EQ(configuration.buttons, (std::vector<VirtualControllerOverlayButton>{{"j", "J", "J"}}));
  const auto& portrait = configuration.layouts.layout(VirtualControllerOverlayOrientation::portrait);
  EXPECT_EQ(portrait.joystick, (VirtualControllerOverlayPlacement{0.18, 0.8, 132}));
  EXPECT_EQ(portrait.buttons.at("j"), (VirtualControllerOverlayPlacement{0.84, 0.8, 56}));
  // Both orientations start from the same fractions, so the portrait checks above hold for
  // landscape too.
  EXPECT_EQ(configuration.layouts.portrait, configuration.layouts.landscape);
  EXPECT_EQ(configuration.orientation, std::nullopt);
  EXPECT_EQ(configuration.status, std::nullopt);
  const auto& tags = VirtualControllerLocalization::supportedLanguageTags();
  EXPECT_NE(std::find(tags.begin(), tags.end(), configuration.languageTag), tags.end());
}

TEST(VirtualControllerOverlayConfiguration, VisibleButtons) {
  VirtualControllerOverlayConfiguration configuration;
  // Five buttons go in and two come out. The second "a" loses to the first, the empty id is
  // dropped, and of the two long ids only the one with 64 characters passes; 65 is too long.
  configuration.buttons = {{"a", "First", "First"}, {"a", "Second", "Second"}, {"", "Empty", "Empty"},
                           {std::string(65, 'x'), "Long", "Long"}, {std::string(64, 'y'), "Edge", "Edge"}};
  configuration.allowsExpandedControls = true;
  auto shown = configuration.visibleButtons();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "First");
  EXPECT_EQ(shown[1].title, "Edge");

  configuration.buttons.clear();
  // Fourteen valid buttons are cut to the first 12. With expanded controls off only the first one,
  // b0, remains.
  for (int i = 0; i < 14; ++i) configuration.buttons.push_back({fmt::format("b{}", i), "B", "B"});
  EXPECT_EQ(configuration.visibleButtons().size(), 12u);
  configuration.allowsExpandedControls = false;
  shown = configuration.visibleButtons();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].id, "b0");
}

// Each copy changes a single value of the default, so an equality that skips that value fails
// here.
TEST(VirtualControllerOverlayConfiguration, EqualityCoversEveryField) {
  const VirtualControllerOverlayConfiguration base;
  auto status = base;
  // An empty status is not the same as no status.
  status.status = "";
  EXPECT_NE(status, base);
  auto opacity = base;
  opacity.opacity = 0.56;
  EXPECT_NE(opacity, base);
  auto layout = base;
  layout.layouts.landscape.buttons["k"] = {0.5, 0.5, 56};
  EXPECT_NE(layout, base);
  auto orientation = base;
  orientation.orientation = VirtualControllerOverlayOrientation::portrait;
  EXPECT_NE(orientation, base);
  EXPECT_EQ(VirtualControllerOverlayConfiguration{}, base);

  // Events are equal only if both the kind and the contents match: a press differs from the
  // release with the same ids.
  const VirtualControllerOverlayEvent press{VirtualControllerOverlayEvent::ButtonChanged{"j", "button/j/1", true}};
  EXPECT_EQ(press, (VirtualControllerOverlayEvent{VirtualControllerOverlayEvent::ButtonChanged{"j", "button/j/1", true}}));
  EXPECT_NE(press, (VirtualControllerOverlayEvent{VirtualControllerOverlayEvent::ButtonChanged{"j", "button/j/1", false}}));
  EXPECT_NE(press, VirtualControllerOverlayEvent{VirtualControllerOverlayEvent::HideRequested{}});
}

TEST(VirtualControllerOverlayLayouts, JsonForm) {
  const auto layouts = VirtualControllerOverlayConfiguration::defaultLayouts();
  const auto json = foundation::encodeToJson(layouts).value();
  // Compared as text, so the order of the members and the form of the numbers count as well: a
  // diameter of 132 is written as 132.0.
  EXPECT_EQ(foundation::jsonText(json["portrait"]),
            R"({"joystick":{"x":0.18,"y":0.8,"diameter":132.0},"buttons":{"j":{"x":0.84,"y":0.8,"diameter":56.0}}})");
  EXPECT_EQ(foundation::decodeFromJson<VirtualControllerOverlayLayouts>(json).value(), layouts);

  // A missing diameter makes decoding fail instead of falling back to a default. An empty set of
  // buttons is valid, but an unknown orientation name is not.
  EXPECT_FALSE(foundation::decodeFromJsonText<VirtualControllerOverlayPlacement>(R"({"x":0.1,"y":0.2})"));
  const auto empty = foundation::decodeFromJsonText<VirtualControllerOverlayLayout>(
      R"({"joystick":{"x":0.1,"y":0.2,"diameter":100},"buttons":{}})");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->buttons.empty());
  EXPECT_EQ(foundation::decodeFromJsonText<VirtualControllerOverlayOrientation>(R"("landscape")").value(),
            VirtualControllerOverlayOrientation::landscape);
  EXPECT_FALSE(foundation::decodeFromJsonText<VirtualControllerOverlayOrientation>(R"("sideways")"));
}

} // namespace
