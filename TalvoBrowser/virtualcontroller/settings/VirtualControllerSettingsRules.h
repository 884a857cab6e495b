#pragma once
// The decisions the settings sheet makes, as plain functions: texts of
// bindings, turbo and dead zone, shown profile names, which names a field may
// submit, and what the key picker selects and offers.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/ControllerBinding.h"
#include "controller/ControllerProfile.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

// What the key picker edits: an action button or one stick direction.
struct VirtualControllerKeyTarget {
  std::optional<std::string> buttonID;
  VirtualControllerJoystickDirection direction = VirtualControllerJoystickDirection::up;

  static VirtualControllerKeyTarget button(std::string id) { return {std::move(id), {}}; }
  static VirtualControllerKeyTarget stick(VirtualControllerJoystickDirection direction) {
    return {std::nullopt, direction};
  }
  // "button-<id>" or "direction-<raw value>".
  std::string identity() const;
  bool operator==(const VirtualControllerKeyTarget&) const = default;
};

namespace controllersettings {

inline constexpr std::size_t actionButtonLimit = ControllerProfile::maximumButtons;
inline constexpr double deadzoneStep = 0.01;
inline constexpr double defaultTurboRate = 10;
inline constexpr double turboRateStep = 1;
inline constexpr int turboFrequencyFractionDigits = 1;
inline constexpr int turboIntervalFractionDigits = 2;
inline constexpr double millisecondsPerSecond = 1000;
inline constexpr std::string_view rateSeparator = " \u00B7 ";

// "controller.up", "controller.down", "controller.left" or "controller.right".
std::string_view directionTitleKey(VirtualControllerJoystickDirection direction);

// One key, J: a new button's binding and the picker's text for a removed button.
const ControllerBinding& defaultActionBinding();

// Each key's short name joined with "+" (empty for no keys).
std::string bindingText(const ControllerBinding& binding);
// "18%" for 0.18 in English: the nearest whole percent, halves away from zero, in the language's format.
std::string deadzonePercentText(double deadzone, std::string_view languageTag = "en");
// "3 / 12" in English, with the language's digits.
std::string actionButtonCountText(std::size_t count, std::string_view languageTag = "en");
std::string turboSummary(const ControllerButtonProfile& button,
                         const VirtualControllerOverlayConfiguration& configuration);
std::string turboFrequencyText(double rate, const VirtualControllerOverlayConfiguration& configuration);
std::string turboIntervalText(double rate, const VirtualControllerOverlayConfiguration& configuration);

// The built-ins by their localised names while their id and name are unchanged.
std::string profileDisplayName(const ControllerProfile& profile, std::string_view languageTag);
// 1 to 60 characters after trimming.
bool isAcceptableProfileName(std::string_view name);
// The name button's rule: something besides white space, and at most 20
// characters as typed (ends included).
bool canSaveButtonName(std::string_view name);
// The origin, then the path prefix when there is one.
std::string matchRuleText(const ControllerMatchRule& rule);

// The key picker.
// Console buttons of the session in console mode, else the 48 keyboard keys.
std::vector<ControllerKey> availableKeys(bool consoleMode, const std::vector<ControllerKey>& consoleKeys);
// The text's binding in the mode's grammar; none when it does not parse or,
// in console mode, names a button the console lacks.
std::optional<ControllerBinding> parsedBinding(std::string_view text, bool consoleMode,
                                               const std::vector<ControllerKey>& consoleKeys);
// The text after tapping a key: a selected key leaves, another joins at the end
// while fewer than three are selected.
std::string toggledExpression(std::string_view text, bool consoleMode, const std::vector<ControllerKey>& consoleKeys,
                              const ControllerKey& key, bool isSelected);
// The three example combinations of the mode.
const std::vector<std::string>& exampleExpressions(bool consoleMode);

} // namespace controllersettings
