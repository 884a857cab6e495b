// The settings sheet's plain rules: number texts in the controller's language,
// key picker parsing and taps, and the texts of rows and errors.
#include <gtest/gtest.h>

#include "virtualcontroller/settings/VirtualControllerNumberText.h"
#include "virtualcontroller/settings/VirtualControllerProfileErrorSection.h"
#include "virtualcontroller/settings/VirtualControllerSettingsRules.h"

namespace {

namespace rules = controllersettings;

// Builds the key list a console offers, in the order of allControllerConsoleButtons: without l and
// r for the NES, complete for the GBA.
std::vector<ControllerKey> consoleKeys(bool gba) {
  std::vector<ControllerKey> keys;
  for (const auto button : allControllerConsoleButtons)
    if (gba || (button != ControllerConsoleButton::l && button != ControllerConsoleButton::r))
      keys.push_back(ControllerKey::console(button));
  return keys;
}

TEST(VirtualControllerSettingsRules, NumbersFollowTheControllerLanguageNotTheProcessLocale) {
  // The digit count is an upper limit, not a fixed width: 10 with one digit stays "10", while
  // 1000/7 with two is rounded to "142.86". Thousands are not grouped, so 12345 has no separator.
  struct Case {
    double value;
    int digits;
    std::string tag;
    std::string text;
  } cases[] = {
      {1000.0 / 3, 2, "en", "333.33"}, {1000.0 / 3, 2, "de", "333,33"}, {10, 1, "en", "10"},
      {100, 2, "en", "100"},           {1000.0 / 7, 2, "en", "142.86"}, {7.5, 1, "de", "7,5"},
      {12345, 0, "en", "12345"},
  };
  for (const auto& c : cases) EXPECT_EQ(localizedDecimalText(c.value, c.digits, c.tag), c.text) << c.tag;
  // An unknown language tag must still give some text; its exact form is left open.
  EXPECT_FALSE(localizedDecimalText(3.5, 1, "xx-unknown").empty());

  VirtualControllerOverlayConfiguration configuration;
  configuration.languageTag = "en";
  EXPECT_EQ(rules::turboFrequencyText(10, configuration), "10 per second");
  // The interval is 1000 ms divided by the rate: 1000 / 3 gives 333.33.
  EXPECT_EQ(rules::turboIntervalText(3, configuration), "333.33 ms per press");
  ControllerButtonProfile button;
  button.turboEnabled = true;
  button.turboRate = 7;
  EXPECT_EQ(rules::turboSummary(button, configuration), "Turbo · 7 per second");
}

TEST(VirtualControllerSettingsRules, ThePickerAcceptsOneToThreeKeysOfItsMode) {
  const auto nes = consoleKeys(false), gba = consoleKeys(true);
  // Holds one typed text, the mode it is read in, and the expected canonical text, or nullopt when
  // it must be refused. Repeated keys collapse ("J+J" becomes "J"), letter case is ignored, and
  // one bad part refuses the whole text. The 97-character row fails as a whole.
  struct Case {
    std::string text;
    bool console;
    bool gbaScope;
    std::optional<std::string> selected;
  } cases[] = {
      {"j+k", false, false, "J+K"},
      {"J+J", false, false, "J"},
      {"J+?", false, false, std::nullopt},
      {"J+K+L+M", false, false, std::nullopt},
      {"", false, false, std::nullopt},
      {std::string(97, 'j'), false, false, std::nullopt},
      {"shiftright", false, false, "Shift"},
      {"L", true, false, std::nullopt},
      {"L+R", true, true, "L+R"},
      {"A+Start", true, false, "A+Start"},
  };
  for (const auto& c : cases) {
    // The same "L" passes or fails by the key list handed in: the GBA list has it, the NES list
    // does not.
    const auto binding = rules::parsedBinding(c.text, c.console, c.gbaScope ? gba : nes);
    // Stops on a mismatch, because the line below dereferences the expected text whenever a
    // binding was parsed.
    ASSERT_EQ(binding.has_value(), c.selected.has_value()) << c.text;
    if (binding) {
      EXPECT_EQ(rules::bindingText(*binding), *c.selected) << c.text;
    }
  }
  // Keyboard mode ignores the console list it is given and offers its own 48 keys; console mode
  // offers as many as the list holds.
  EXPECT_EQ(rules::availableKeys(false, nes).size(), 48u);
  EXPECT_EQ(rules::availableKeys(true, nes).size(), 8u);
  EXPECT_EQ(rules::availableKeys(true, gba).size(), 10u);
}

TEST(VirtualControllerSettingsRules, TapsAddAtTheEndOrRemoveInPlace) {
  const auto none = std::vector<ControllerKey>{};
  const auto shift = ControllerKey::shiftLeft(), j = ControllerKey::letter('J'), k = ControllerKey::letter('K');
  std::string text;
  // The last argument says whether the key is selected now: false adds it at the end, true removes
  // it. Each result is fed into the next call, as the picker's text would be.
  text = rules::toggledExpression(text, false, none, shift, false);
  text = rules::toggledExpression(text, false, none, j, false);
  EXPECT_EQ(text, "Shift+J");
  EXPECT_EQ(rules::toggledExpression(text, false, none, shift, true), "J");
  EXPECT_EQ(rules::toggledExpression("J+?", false, none, k, false), "K") << "an unreadable text starts over";
  // Three keys are the limit, so adding a fourth returns the text unchanged instead of pushing out
  // an older key.
  EXPECT_EQ(rules::toggledExpression("J+K+Shift", false, none, ControllerKey::letter('L'), false), "J+K+Shift");
  const auto nes = consoleKeys(false);
  EXPECT_EQ(rules::toggledExpression("", true, nes, ControllerKey::console(ControllerConsoleButton::up), false),
            std::string(label(ControllerConsoleButton::up)));
}

TEST(VirtualControllerSettingsRules, RowTextsAndNameChecks) {
  EXPECT_EQ(rules::deadzonePercentText(0.05), "5%");
  EXPECT_EQ(rules::deadzonePercentText(0.18), "18%");
  EXPECT_EQ(rules::deadzonePercentText(0.5), "50%");
  EXPECT_EQ(rules::actionButtonCountText(11), "11 / 12");
  // 12.5 is rounded up to 13, and German puts a no-break space before the percent sign.
  EXPECT_EQ(rules::deadzonePercentText(0.125, "de"), "13\u00a0%");
  // Looks for the Arabic digits of 18 alone, leaving the percent sign and its placement open.
  EXPECT_NE(rules::deadzonePercentText(0.18, "ar").find("\u0661\u0668"), std::string::npos);
  EXPECT_EQ(rules::actionButtonCountText(11, "ar"), "\u0661\u0661 / \u0661\u0662");
  EXPECT_EQ(rules::bindingText({{ControllerKey::shiftLeft(), ControllerKey::letter('J')}}), "Shift+J");
  EXPECT_EQ(rules::matchRuleText({"https://a.example", "/play"}), "https://a.example/play");
  EXPECT_EQ(rules::matchRuleText({"https://a.example", std::nullopt}), "https://a.example");

  EXPECT_TRUE(rules::canSaveButtonName(std::string(20, 'n')));
  // The length is counted before trimming: one space, 19 letters and one space make 21, over the
  // limit of 20, although the trimmed name would fit.
  EXPECT_FALSE(rules::canSaveButtonName(" " + std::string(19, 'n') + " ")) << "21 as typed";
  EXPECT_FALSE(rules::canSaveButtonName("   "));
  EXPECT_TRUE(rules::isAcceptableProfileName("  abc  "));
  EXPECT_FALSE(rules::isAcceptableProfileName(std::string(61, 'p')));

  auto wasd = ControllerProfile::builtInDefault(false, ControllerProfile::builtInLetters());
  EXPECT_EQ(rules::profileDisplayName(wasd, "en"), "WASD + Six Keys");
  // The id is still the built-in one, but a changed name wins over the localized built-in title.
  wasd.name = "Mine";
  EXPECT_EQ(rules::profileDisplayName(wasd, "en"), "Mine");
}

TEST(VirtualControllerSettingsRules, ErrorCodesMapExactlyOrToTheGeneralText) {
  using Section = VirtualControllerProfileErrorSection;
  EXPECT_EQ(Section::messageKey("profile-capacity"), "controller.upToProfilesCanBeSaved");
  EXPECT_EQ(Section::messageKey("button-capacity"),
            "controller.theActionButtonLimitIsReachedRemoveAButtonFirst.fbfec4");
  EXPECT_EQ(Section::messageKey("invalid-deadzone"), "controller.useADeadZoneBetweenAnd");
  // The last two codes differ from a known one by letter case or a leading space, which shows that
  // codes are matched exactly, without folding or trimming.
  for (const auto code : {"invalid-profile", "invalid-layout", "Profile-Capacity", " profile-capacity"})
    EXPECT_EQ(Section::messageKey(code), "controller.settingsCouldNotBeSavedCheckAndTryAgain") << code;
  EXPECT_NE(Section::message("button-position-unavailable", "zh-Hans"),
            Section::message("button-position-unavailable", "en"));
}

} // namespace
