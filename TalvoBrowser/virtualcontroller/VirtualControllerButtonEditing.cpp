// Adding, naming, binding, turbo and removing the active profile's action buttons.
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include "controller/ControllerText.h"
#include "foundation/AsciiText.h"

#include <algorithm>
#include <cmath>

namespace {

// Points into the profile's own vector, so the result holds only until buttons are added or
// removed. Null means that no button has the id; the edits below use it unchecked because
// holdsButton has already found the id in profile_.
ControllerButtonProfile* findButton(ControllerProfile& profile, std::string_view id) {
  const auto found = std::find_if(profile.buttons.begin(), profile.buttons.end(),
                                  [&](const ControllerButtonProfile& button) { return button.id == id; });
  return found == profile.buttons.end() ? nullptr : &*found;
}

bool holdsButton(const ControllerProfile& profile, std::string_view id) {
  return std::any_of(profile.buttons.begin(), profile.buttons.end(),
                     [&](const ControllerButtonProfile& button) { return button.id == id; });
}

// Expects a name that is already trimmed, so that one made only of blanks fails the lower limit of
// one. Both limits are inclusive.
bool isAcceptableButtonName(std::string_view trimmedName) {
  const std::size_t count = controllertext::characterCount(trimmedName);
  return count >= 1 && count <= ControllerButtonProfile::maximumDisplayNameCharacters;
}

} // namespace

// The order decides which reason is given: with expanded controls off and the profile full, the
// answer is "expanded-controls-disabled". No value means a button may be added; insertButton asks
// again before it adds one.
std::optional<std::string> VirtualControllerSessionModel::addButtonUnavailableReason() const {
  if (!expandedControlsEnabled_) return "expanded-controls-disabled";
  if (buttonCount() >= ControllerProfile::maximumButtons) return "button-capacity";
  return std::nullopt;
}

bool VirtualControllerSessionModel::addButton(std::string_view displayName, const ControllerBinding& binding) {
  std::string name(displayName);
  // Name and binding are replaced as a pair or not at all. The default name with another key, or
  // another name with the J key, goes on as given.
  ControllerBinding chosen = binding;
  // The sheet offers "J" with the J key for every new button; consoles hold no keyboard keys.
  if (profileScope_ != ControllerProfileScope::browser && name == defaultActionButtonName &&
      binding == ControllerBinding{{ControllerKey::letter('J')}}) {
    name = "A";
    chosen = ControllerBinding{{ControllerKey::console(ControllerConsoleButton::a)}};
  }
  // The id is made here and the rest is left to insertButton, which still refuses an id that is
  // already taken.
  const std::string id = std::string(newButtonIDPrefix) + foundation::asciiLowercased(newID().uuidString());
  return insertButton(id, name, chosen);
}

// Every check runs before commitProfileEdit, so a refused button never reaches the profile. When
// several things are wrong, the first check that fails gives the reason.
bool VirtualControllerSessionModel::insertButton(std::string_view id, std::string_view displayName,
                                                 const ControllerBinding& binding) {
  if (const auto reason = addButtonUnavailableReason()) return refuse(*reason);
  if (holdsButton(profile_, id)) return refuse("button-unavailable");
  const auto trimmedName = controllertext::trimmed(displayName);
  if (!isAcceptableButtonName(trimmedName)) return refuse("invalid-button-name");
  if (!binding.isValid()) return refuse("invalid-key-binding");
  // Worked out before the button joins the profile, so it can't get in its own way. There must be
  // a place in both orientations, or the whole addition is refused.
  const auto places = newButtonPlacements();
  if (!places) return refuse("button-position-unavailable");
  return commitProfileEdit([&](ControllerProfile& profile) {
    ControllerButtonProfile button;
    button.id = std::string(id);
    button.displayName = std::string(trimmedName);
    button.binding = binding;
    profile.buttons.push_back(std::move(button));
    // The id has to stand in the button list and in both layouts; removeButton takes it out of the
    // same three places.
    profile.portrait.buttons[std::string(id)] = places->portrait;
    profile.landscape.buttons[std::string(id)] = places->landscape;
  });
}

bool VirtualControllerSessionModel::renameButton(std::string_view id, std::string_view name) {
  if (!holdsButton(profile_, id)) return refuse("button-unavailable");
  const auto trimmedName = controllertext::trimmed(name);
  if (!isAcceptableButtonName(trimmedName)) return refuse("invalid-button-name");
  return commitProfileEdit(
      [&](ControllerProfile& profile) { findButton(profile, id)->displayName = std::string(trimmedName); });
}

bool VirtualControllerSessionModel::setButtonBinding(const ControllerBinding& binding, std::string_view buttonID) {
  if (!holdsButton(profile_, buttonID)) return refuse("button-unavailable");
  if (!binding.isValid()) return refuse("invalid-key-binding");
  return commitProfileEdit([&](ControllerProfile& profile) {
    auto* button = findButton(profile, buttonID);
    button->binding = binding;
    // A new binding puts the trigger back to hold, whatever it was before. The turbo settings are
    // left alone.
    button->trigger = ControllerTrigger::hold;
  });
}

bool VirtualControllerSessionModel::setTurbo(std::string_view buttonID, bool enabled, std::optional<double> rate) {
  if (!holdsButton(profile_, buttonID)) return refuse("invalid-profile");
  // The finite test is needed because NaN compares false with both limits and would pass as a
  // valid rate. The limits themselves are allowed.
  if (rate && (!std::isfinite(*rate) || *rate < ControllerButtonProfile::minimumTurboRate ||
               *rate > ControllerButtonProfile::maximumTurboRate))
    return refuse("invalid-profile");
  return commitProfileEdit([&](ControllerProfile& profile) {
    auto* button = findButton(profile, buttonID);
    button->turboEnabled = enabled;
    // Without a rate the stored one stays, so turbo can be switched off and on again at the same
    // speed.
    if (rate) button->turboRate = *rate;
  });
}

bool VirtualControllerSessionModel::removeButton(std::string_view id) {
  if (!holdsButton(profile_, id)) return refuse("button-unavailable");
  const bool removed = commitProfileEdit([&](ControllerProfile& profile) {
    std::erase_if(profile.buttons, [&](const ControllerButtonProfile& button) { return button.id == id; });
    profile.portrait.buttons.erase(std::string(id));
    profile.landscape.buttons.erase(std::string(id));
  });
  // Only a removal that went through ends the mapping of this button; after a failed one the
  // button is still there and can still be mapped.
  if (removed && mappingControlID_ == id) {
    mappingControlID_.reset();
    publish();
  }
  return removed;
}
