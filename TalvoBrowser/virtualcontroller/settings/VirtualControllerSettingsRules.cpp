/*
 * Holds the settings sheet's decisions apart from its widgets, so the same input gives the same
 * text or answer wherever it is asked. The text functions turn model values into strings for a
 * given language. The key picker functions work on a binding's text: parsedBinding() reads and
 * checks it, and toggledExpression() builds on that to return the text after a tap. Nothing here
 * writes to the model; callers pass the values in and submit the results themselves.
 */
#include "virtualcontroller/settings/VirtualControllerSettingsRules.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "controller/ControllerText.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "language/LocalizationKey.h"
#include "virtualcontroller/VirtualControllerLocalization.h"
#include "virtualcontroller/settings/VirtualControllerNumberText.h"

// A button id takes precedence over the direction, which a button target merely leaves at its
// default. The prefixes keep a button whose id is "up" apart from a stick direction.
std::string VirtualControllerKeyTarget::identity() const {
  if (buttonID) return "button-" + *buttonID;
  return "direction-" + std::string(toRaw(direction));
}

namespace controllersettings {

std::string_view directionTitleKey(VirtualControllerJoystickDirection direction) {
  switch (direction) {
  case VirtualControllerJoystickDirection::up: return l10nKey("controller.up");
  case VirtualControllerJoystickDirection::down: return l10nKey("controller.down");
  case VirtualControllerJoystickDirection::left: return l10nKey("controller.left");
  case VirtualControllerJoystickDirection::right: return l10nKey("controller.right");
  }
  // Reached only by a value outside the four enumerators; it gives the function a result on every
  // path.
  return l10nKey("controller.up");
}

// Built on the first call and kept until the process ends, so callers may hold on to the
// reference.
const ControllerBinding& defaultActionBinding() {
  static const ControllerBinding binding{{ControllerKey::letter('J')}};
  return binding;
}

std::string bindingText(const ControllerBinding& binding) {
  std::string text;
  for (const auto& key : binding.keys) {
    if (!text.empty()) text += "+";
    text += VirtualControllerLocalization::keyDisplayName(key);
  }
  return text;
}

std::string deadzonePercentText(double deadzone, std::string_view languageTag) {
  return percentText(std::round(deadzone * 100) / 100, languageTag);
}

std::string actionButtonCountText(std::size_t count, std::string_view languageTag) {
  return countText(static_cast<std::int64_t>(count), languageTag) + " / " +
         countText(static_cast<std::int64_t>(actionButtonLimit), languageTag);
}

std::string turboFrequencyText(double rate, const VirtualControllerOverlayConfiguration& configuration) {
  return localizedNumberText("controller.turboFrequency", turboFrequencyFractionDigits, configuration, rate);
}

// The interval is the period of the rate in milliseconds, so the rate must not be zero: 12 per
// second gives 1000 / 12, shown as 83.33 with two fraction digits.
std::string turboIntervalText(double rate, const VirtualControllerOverlayConfiguration& configuration) {
  return localizedNumberText("controller.turboInterval", turboIntervalFractionDigits, configuration,
                             millisecondsPerSecond / rate);
}

// With turbo off the stored rate is ignored. With it on, the finished frequency text becomes the
// argument of the summary text, so two translations are nested.
std::string turboSummary(const ControllerButtonProfile& button,
                         const VirtualControllerOverlayConfiguration& configuration) {
  const std::string tag = VirtualControllerLocalization::normalizedLanguageTag(configuration.languageTag);
  if (!button.turboEnabled) return AppLanguage::localizedIn(tag, "controller.holdContinuous");
  return AppLanguage::localizedIn(tag, "controller.turboSummary", turboFrequencyText(button.turboRate, configuration));
}

std::string profileDisplayName(const ControllerProfile& profile, std::string_view languageTag) {
  const auto& letters = ControllerProfile::builtInLetters();
  const auto wasd = ControllerProfile::builtInDefault(false, letters);
  // Id and name must both match. A built-in that the user renamed fails the name test and is shown
  // under its new name, and another profile that happens to share the name fails the id test.
  if (profile.id == wasd.id && profile.name == wasd.name)
    return VirtualControllerLocalization::string("controller.wasdSixKeys", languageTag);
  const auto arrows = ControllerProfile::builtInDefault(true, letters);
  if (profile.id == arrows.id && profile.name == arrows.name)
    return VirtualControllerLocalization::string("controller.arrowsSixKeys", languageTag);
  return profile.name;
}

// The length is taken after trimming, so two letters with spaces around them count as 2 and a name
// of spaces alone counts as 0 and is refused.
bool isAcceptableProfileName(std::string_view name) {
  const std::size_t count = controllertext::characterCount(controllertext::trimmed(name));
  return count >= 1 && count <= ControllerProfile::maximumNameCharacters;
}

// Unlike the profile name rule, trimming only serves the emptiness test: 20 letters and one
// trailing space count as 21 and are refused.
bool canSaveButtonName(std::string_view name) {
  return !controllertext::trimmed(name).empty() &&
         controllertext::characterCount(name) <= ControllerButtonProfile::maximumDisplayNameCharacters;
}

std::string matchRuleText(const ControllerMatchRule& rule) { return rule.origin + rule.pathPrefix.value_or(""); }

// Console mode hands back the session's list in its own order. The keyboard list is 26 letters, 10
// digits and 12 named keys, in that order.
std::vector<ControllerKey> availableKeys(bool consoleMode, const std::vector<ControllerKey>& consoleKeys) {
  if (consoleMode) return consoleKeys;
  std::vector<ControllerKey> keys;
  for (char letter = 'A'; letter <= 'Z'; ++letter) keys.push_back(ControllerKey::letter(letter));
  for (char digit = '0'; digit <= '9'; ++digit) keys.push_back(ControllerKey::digit(digit));
  for (const auto* key : {&ControllerKey::arrowUp(), &ControllerKey::arrowDown(), &ControllerKey::arrowLeft(),
                          &ControllerKey::arrowRight(), &ControllerKey::space(), &ControllerKey::enter(),
                          &ControllerKey::escape(), &ControllerKey::tab(), &ControllerKey::shiftLeft(),
                          &ControllerKey::controlLeft(), &ControllerKey::altLeft(), &ControllerKey::metaLeft()})
    keys.push_back(*key);
  return keys;
}

// The mode picks the grammar. In console mode each parsed key must also be in consoleKeys, and a
// single missing one rejects the whole binding instead of being dropped from it.
std::optional<ControllerBinding> parsedBinding(std::string_view text, bool consoleMode,
                                               const std::vector<ControllerKey>& consoleKeys) {
  auto parsed = consoleMode ? ControllerBinding::fromConsoleExpression(text) : ControllerBinding::fromExpression(text);
  if (!parsed) return std::nullopt;
  if (consoleMode)
    for (const auto& key : parsed->keys)
      if (std::find(consoleKeys.begin(), consoleKeys.end(), key) == consoleKeys.end()) return std::nullopt;
  return *parsed;
}

std::string toggledExpression(std::string_view text, bool consoleMode, const std::vector<ControllerKey>& consoleKeys,
                              const ControllerKey& key, bool isSelected) {
  auto parsed = parsedBinding(text, consoleMode, consoleKeys);
  // Text that does not parse counts as no keys, so a tap on an unselected key starts a new
  // combination in place of the broken text.
  std::vector<ControllerKey> keys = parsed ? parsed->keys : std::vector<ControllerKey>{};
  // The caller says whether the key is selected. Removal goes by key code and can leave an empty
  // binding; at the maximum a new key is ignored, so J, K, L stays as it is when M is tapped.
  if (isSelected)
    std::erase_if(keys, [&](const ControllerKey& selected) { return selected.code == key.code; });
  else if (keys.size() < ControllerBinding::maximumKeys)
    keys.push_back(key);
  return ControllerBinding{std::move(keys)}.expression();
}

const std::vector<std::string>& exampleExpressions(bool consoleMode) {
  static const std::vector<std::string> keyboard{"Shift+J", "Ctrl+K", "J+K"};
  static const std::vector<std::string> console{"A+B", "Start+Select", "A+Start"};
  return consoleMode ? console : keyboard;
}

} // namespace controllersettings
