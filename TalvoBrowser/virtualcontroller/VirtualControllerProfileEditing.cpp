/*
 * Turns requests from the settings pages into changes of the active controller profile or of which
 * profile is active. An edit is checked first: a bad argument ends in refuse, which records an
 * error code, while a good one becomes a small function that commit runs on a copy of the profile.
 * Creating, selecting and deleting swap the active profile, so they bypass commit and store,
 * release and apply in their own order. State is shared with the session's other parts through the
 * link, including the layout edit, whose open snapshot keeps commit from saving. Held input is let
 * go before another profile is applied, and the session is begun again afterwards.
 */
#include "virtualcontroller/VirtualControllerProfileEditing.h"

#include "controller/ControllerText.h"
#include "foundation/AsciiText.h"
#include "virtualcontroller/VirtualControllerLayoutEditing.h"
#include "virtualcontroller/VirtualControllerSessionLink.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include <algorithm>
#include <cmath>

namespace {

// Expects text that is already trimmed, so a name made of blanks arrives with a count of 0 and is
// refused. The limit is inclusive and counts characters as controllertext does, not bytes.
bool isAcceptableName(std::string_view trimmedName, std::size_t maximumCharacters) {
  const std::size_t count = controllertext::characterCount(trimmedName);
  return count >= 1 && count <= maximumCharacters;
}

// A profile without buttons passes, because all_of is true for an empty range.
bool isOnlyHold(const ControllerProfile& profile) {
  return std::all_of(profile.buttons.begin(), profile.buttons.end(),
                     [](const ControllerButtonProfile& button) { return button.trigger == ControllerTrigger::hold; });
}

// The pointer goes into the profile's button vector, so adding or erasing buttons invalidates it.
// It is null for an unknown id; callers that dereference the result at once must have checked the
// id with holdsButton first.
ControllerButtonProfile* findButton(ControllerProfile& profile, std::string_view id) {
  const auto found = std::find_if(profile.buttons.begin(), profile.buttons.end(),
                                  [&](const ControllerButtonProfile& button) { return button.id == id; });
  return found == profile.buttons.end() ? nullptr : &*found;
}

bool holdsButton(const ControllerProfile& profile, std::string_view id) {
  return std::any_of(profile.buttons.begin(), profile.buttons.end(),
                     [&](const ControllerButtonProfile& button) { return button.id == id; });
}

} // namespace

VirtualControllerProfileEditing::VirtualControllerProfileEditing(VirtualControllerSessionModel& session,
                                                                 VirtualControllerSessionLink& link)
    : session(session), link(link) {}

// Leaves the profile and any held input as they are. The status is refreshed after the error is
// set and before publishing, so listeners see both together.
bool VirtualControllerProfileEditing::refuse(std::string_view code) {
  link.state().profileError = std::string(code);
  link.refreshStatus();
  link.publish();
  return false;
}

// Runs change before returning, so callers' lambdas may capture their arguments by reference. The
// result is true once the edit is applied; on false the active profile has not been replaced and
// profileError says why.
bool VirtualControllerProfileEditing::commit(const std::function<void(ControllerProfile&)>& change) {
  auto& state = link.state();
  if (!state.expandedControlsEnabled) {
    state.profileError = "expanded-controls-disabled";
    link.refreshStatus();
    link.publish();
    return false;
  }
  // The change works on a copy, so an edit that fails validation or saving never reaches the
  // active profile.
  ControllerProfile edited = state.profile;
  change(edited);
  // The whole profile is checked, not just the changed field: one button with a trigger other than
  // hold is enough to refuse an unrelated edit such as a rename.
  if (!edited.isValid() || !isOnlyHold(edited)) {
    state.profileError = "invalid-profile";
    link.refreshStatus();
    link.publish();
    return false;
  }
  // Input held under the old bindings must be released before those bindings are replaced,
  // otherwise a key pressed through a button that is now rebound or removed could stay down.
  link.releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
  // While a layout edit is open the change is applied to the session but not stored, so it stays
  // part of the unsaved edit.
  if (!session.layoutEditing().editSnapshot()) {
    if (auto saved = link.profileStore().save(edited, state.isPrivate); !saved) {
      // Input was already released above, so the session is begun again here too; without that a
      // failed save would leave the controller idle with the old profile.
      link.reportProfileError(saved.error());
      link.beginSessionIfPossible();
      link.refreshStatus();
      link.publish();
      return false;
    }
    // Reached after a successful save, so a failed one keeps the pending opacity for this profile.
    session.opacityEditing().removePendingOpacity(edited.id);
  }
  link.applyProfile(std::move(edited));
  state.profileError.reset();
  link.refreshAvailableProfiles();
  link.beginSessionIfPossible();
  link.refreshStatus();
  link.publish();
  return true;
}

// ---- requests of the overlay -----------------------------------------------

void VirtualControllerProfileEditing::requestMapping(const std::optional<std::string>& controlID) {
  auto& state = link.state();
  // With expanded controls off the request opens nothing and sets no error; it still lets go of
  // whatever the engine holds.
  if (!state.expandedControlsEnabled) {
    link.engine().releaseAll(ControllerReleaseReason::editing);
    return;
  }
  // No control id asks for the page as a whole and is accepted. Otherwise the id must be the
  // joystick's or that of a button in the active profile, which rejects a request for a button
  // removed in the meantime.
  const bool known = !controlID || *controlID == VirtualControllerSessionState::joystickControlID ||
                     holdsButton(state.profile, *controlID);
  if (!known) {
    state.profileError = "button-unavailable";
    link.refreshStatus();
    link.publish();
    return;
  }
  state.mappingControlID = controlID;
  session.setSettingsPage(VirtualControllerSettingsPage::mappings);
  // The opacity sheet is closed so that it does not stay up together with the settings page.
  session.opacityEditing().setShowsSheet(false);
  link.refreshStatus();
  link.publish();
}

void VirtualControllerProfileEditing::showProfiles() {
  if (!link.state().expandedControlsEnabled) {
    link.engine().releaseAll(ControllerReleaseReason::editing);
    return;
  }
  session.setSettingsPage(VirtualControllerSettingsPage::profiles);
  session.opacityEditing().setShowsSheet(false);
  // An open layout edit is cancelled before the list is refreshed, so choosing a profile does not
  // start from a half-finished layout.
  if (session.layoutEditing().editSnapshot()) session.layoutEditing().cancel();
  link.refreshAvailableProfiles();
  link.refreshStatus();
  link.publish();
}

// ---- profiles --------------------------------------------------------------

bool VirtualControllerProfileEditing::canCreateProfile() const {
  const auto& state = link.state();
  // The count is taken for the current private or normal mode. The comparison is strict, so the
  // last free place can still be used and a full store cannot take another.
  return state.expandedControlsEnabled && !session.layoutEditing().editSnapshot() &&
         link.profileStore().profileCount(state.isPrivate) < ControllerProfileStore::maximumProfiles;
}

bool VirtualControllerProfileEditing::canDeleteProfile() const {
  const auto& state = link.state();
  if (!state.expandedControlsEnabled) return false;
  const auto presets = ControllerProfile::defaultProfiles(state.profileScope);
  // Presets of the current scope are recognised by id, so a renamed or edited preset still cannot
  // be deleted.
  return std::none_of(presets.begin(), presets.end(),
                      [&](const ControllerProfile& preset) { return preset.id == state.profile.id; });
}

bool VirtualControllerProfileEditing::canMatchCurrentPage() const { return session.pageMatchContext().has_value(); }

void VirtualControllerProfileEditing::createProfile(std::string_view name) {
  if (!canCreateProfile()) {
    // This one code covers each reason canCreateProfile has to say no, including disabled expanded
    // controls and an open layout edit.
    refuse("profile-capacity");
    return;
  }
  const auto trimmedName = controllertext::trimmed(name);
  if (!isAcceptableName(trimmedName, ControllerProfile::maximumNameCharacters)) {
    refuse("invalid-profile-name");
    return;
  }
  auto& state = link.state();
  // Pending opacity is flushed before the active profile is copied and replaced.
  session.opacityEditing().flush();
  // The new profile starts as a copy of the active one with its bindings, buttons and layouts. It
  // needs its own id, or saving would address the original, and it drops the match rule so that
  // two profiles do not claim the same page.
  ControllerProfile created = state.profile;
  created.id = link.newID();
  created.name = std::string(trimmedName);
  created.matchRule.reset();
  // Unlike commit, this saves before releasing anything, so a failed save leaves the active
  // profile and held input undisturbed.
  if (auto saved = link.profileStore().save(created, state.isPrivate); !saved) {
    link.reportProfileError(saved.error());
    link.refreshStatus();
    link.publish();
    return;
  }
  link.releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
  takeUp(std::move(created));
}

void VirtualControllerProfileEditing::renameProfile(std::string_view name) {
  const auto trimmedName = controllertext::trimmed(name);
  if (!isAcceptableName(trimmedName, ControllerProfile::maximumNameCharacters)) {
    refuse("invalid-profile-name");
    return;
  }
  // The name is copied into the function, and disabled expanded controls are refused by commit
  // rather than here.
  commit([newName = std::string(trimmedName)](ControllerProfile& profile) { profile.name = newName; });
}

void VirtualControllerProfileEditing::selectProfile(const foundation::UUID& id) {
  auto& state = link.state();
  if (!state.expandedControlsEnabled) return;
  // This is a local list for the current scope and mode, which is why the chosen entry can be
  // moved out of it below. An id that is not in the list is ignored without an error.
  auto candidates = link.profileStore().profiles(state.profileScope, state.isPrivate);
  const auto chosen = std::find_if(candidates.begin(), candidates.end(),
                                   [&](const ControllerProfile& candidate) { return candidate.id == id; });
  if (chosen == candidates.end()) return;
  // Checked before anything is released or flushed, so a profile that cannot be used leaves the
  // current one running.
  if (!isOnlyHold(*chosen)) {
    refuse("unsupported-trigger");
    return;
  }
  session.opacityEditing().flush();
  link.releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
  // The snapshot is restored before takeUp, so an open layout edit is settled against the old
  // profile and not the one being chosen.
  session.layoutEditing().restoreSnapshot();
  takeUp(std::move(*chosen));
}

void VirtualControllerProfileEditing::takeUp(ControllerProfile profile) {
  // Copied first because the profile is moved away on the next line.
  const auto id = profile.id;
  link.applyProfile(std::move(profile));
  link.rememberSelectedProfile(id);
  link.state().profileError.reset();
  link.refreshAvailableProfiles();
  link.beginSessionIfPossible();
  link.refreshStatus();
  link.publish();
}

void VirtualControllerProfileEditing::deleteProfile() {
  if (!canDeleteProfile()) return;
  auto& state = link.state();
  // A copy is needed because applyPreferredProfile replaces state.profile. The stored profile is
  // deleted before the session is touched, so a failure leaves it active.
  const auto id = state.profile.id;
  if (auto deleted = link.profileStore().deleteProfile(id, state.isPrivate); !deleted) {
    link.reportProfileError(deleted.error());
    link.refreshStatus();
    link.publish();
    return;
  }
  // Without this, a pending opacity could later be written for a profile that no longer exists.
  session.opacityEditing().removePendingOpacity(id);
  link.releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
  session.layoutEditing().restoreSnapshot();
  link.applyPreferredProfile();
  state.profileError.reset();
  link.beginSessionIfPossible();
  link.refreshStatus();
  link.publish();
}

void VirtualControllerProfileEditing::matchCurrentPage(bool includingPath) {
  const auto& context = session.pageMatchContext();
  if (!context) {
    refuse("matching-unavailable");
    return;
  }
  // The origin is always part of the rule. The path prefix is added when asked for and known;
  // otherwise the rule has none and is not tied to a path.
  ControllerMatchRule rule{context->origin, includingPath ? context->pathPrefix : std::nullopt};
  commit([rule = std::move(rule)](ControllerProfile& profile) { profile.matchRule = rule; });
}

bool VirtualControllerProfileEditing::removeSiteMatch() {
  return commit([](ControllerProfile& profile) { profile.matchRule.reset(); });
}

// ---- directions and modes --------------------------------------------------

const ControllerBinding&
VirtualControllerProfileEditing::directionBinding(VirtualControllerJoystickDirection direction) const {
  const auto& bindings = session.profile().joystickBindings;
  switch (direction) {
  case VirtualControllerJoystickDirection::up: return bindings.up;
  case VirtualControllerJoystickDirection::down: return bindings.down;
  case VirtualControllerJoystickDirection::left: return bindings.left;
  case VirtualControllerJoystickDirection::right: return bindings.right;
  }
  // Reached for a value outside the four enumerators; the switch returns for all the named
  // directions.
  return bindings.up;
}

bool VirtualControllerProfileEditing::setDeadzone(double deadzone) {
  // Both limits are allowed. The finite check matters for NaN, which compares false with both
  // limits and would otherwise pass.
  if (!std::isfinite(deadzone) || deadzone < ControllerJoystickParameters::minimumDeadzone ||
      deadzone > ControllerJoystickParameters::maximumDeadzone)
    return refuse("invalid-deadzone");
  return commit([deadzone](ControllerProfile& profile) { profile.joystickParameters.deadzone = deadzone; });
}

bool VirtualControllerProfileEditing::setDirectionBinding(const ControllerBinding& binding,
                                                          VirtualControllerJoystickDirection direction) {
  if (!binding.isValid()) return refuse("invalid-key-binding");
  return commit([&](ControllerProfile& profile) {
    auto& bindings = profile.joystickBindings;
    switch (direction) {
    case VirtualControllerJoystickDirection::up: bindings.up = binding; break;
    case VirtualControllerJoystickDirection::down: bindings.down = binding; break;
    case VirtualControllerJoystickDirection::left: bindings.left = binding; break;
    case VirtualControllerJoystickDirection::right: bindings.right = binding; break;
    }
  });
}

void VirtualControllerProfileEditing::applyDirectionPreset(bool arrowKeys) {
  // Both presets are keyboard keys, so they are ignored without an error outside the browser
  // scope.
  if (session.profileScope() != ControllerProfileScope::browser) return;
  commit([arrowKeys](ControllerProfile& profile) {
    profile.joystickBindings = arrowKeys ? ControllerJoystickBindings::arrows() : ControllerJoystickBindings::wasd();
  });
}

bool VirtualControllerProfileEditing::setDirectionMode(ControllerDirectionMode mode) {
  return commit([mode](ControllerProfile& profile) { profile.directionMode = mode; });
}

void VirtualControllerProfileEditing::setButtonOrientation(ControllerButtonOrientation orientation) {
  const auto& state = link.state();
  // Choosing the current orientation stops here, which avoids releasing held input and saving an
  // unchanged profile.
  if (!state.expandedControlsEnabled || state.profileScope != ControllerProfileScope::browser ||
      orientation == state.profile.buttonOrientation)
    return;
  commit([orientation](ControllerProfile& profile) { profile.buttonOrientation = orientation; });
}

bool VirtualControllerProfileEditing::resetProfileLayout() {
  return commit([](ControllerProfile& profile) { VirtualControllerLayoutEditing::restoreDefaultLayouts(profile); });
}

void VirtualControllerProfileEditing::setLegacyKeyCodeEnabled(bool enabled) {
  auto& state = link.state();
  if (!state.expandedControlsEnabled || enabled == state.legacyKeyCodeEnabled) return;
  // This setting lives in the session state, not the profile, so commit and the store are not
  // involved. Releasing comes before the flag changes, so held keys go up under the same setting
  // they went down with.
  link.releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
  state.legacyKeyCodeEnabled = enabled;
  link.beginSessionIfPossible();
  link.publish();
}

// ---- buttons ---------------------------------------------------------------

std::size_t VirtualControllerProfileEditing::buttonCount() const { return session.profile().buttons.size(); }

// Disabled controls are reported ahead of a full profile. A count equal to the maximum already
// means full.
std::optional<std::string> VirtualControllerProfileEditing::addButtonUnavailableReason() const {
  if (!session.expandedControlsEnabled()) return "expanded-controls-disabled";
  if (buttonCount() >= ControllerProfile::maximumButtons) return "button-capacity";
  return std::nullopt;
}

bool VirtualControllerProfileEditing::addButton(std::string_view displayName, const ControllerBinding& binding) {
  std::string name(displayName);
  ControllerBinding chosen = binding;
  // The sheet offers "J" with the J key for every new button; consoles hold no keyboard keys.
  if (session.profileScope() != ControllerProfileScope::browser && name == defaultActionButtonName &&
      binding == ControllerBinding{{ControllerKey::letter('J')}}) {
    name = "A";
    chosen = ControllerBinding{{ControllerKey::console(ControllerConsoleButton::a)}};
  }
  // The prefix has 7 characters and a standard UUID string 36, giving 43 bytes, which stays within
  // the overlay's limit of 64 for a button id.
  const std::string id = std::string(newButtonIDPrefix) + foundation::asciiLowercased(link.newID().uuidString());
  return insertButton(id, name, chosen);
}

bool VirtualControllerProfileEditing::insertButton(std::string_view id, std::string_view displayName,
                                                   const ControllerBinding& binding) {
  // The checks run from the profile's room to the id, name, binding and position, and the first
  // failure decides the code reported.
  if (const auto reason = addButtonUnavailableReason()) return refuse(*reason);
  if (holdsButton(session.profile(), id)) return refuse("button-unavailable");
  const auto trimmedName = controllertext::trimmed(displayName);
  if (!isAcceptableName(trimmedName, ControllerButtonProfile::maximumDisplayNameCharacters))
    return refuse("invalid-button-name");
  if (!binding.isValid()) return refuse("invalid-key-binding");
  // Places for both orientations are found before the edit starts; without them no button is
  // added.
  const auto places = session.layoutEditing().newButtonPlacements();
  if (!places) return refuse("button-position-unavailable");
  return commit([&](ControllerProfile& profile) {
    ControllerButtonProfile button;
    button.id = std::string(id);
    button.displayName = std::string(trimmedName);
    button.binding = binding;
    profile.buttons.push_back(std::move(button));
    // The button and its two placements go into the same commit, so a saved profile does not gain
    // the button without its positions.
    profile.portrait.buttons[std::string(id)] = places->portrait;
    profile.landscape.buttons[std::string(id)] = places->landscape;
  });
}

bool VirtualControllerProfileEditing::renameButton(std::string_view id, std::string_view name) {
  if (!holdsButton(session.profile(), id)) return refuse("button-unavailable");
  const auto trimmedName = controllertext::trimmed(name);
  if (!isAcceptableName(trimmedName, ControllerButtonProfile::maximumDisplayNameCharacters))
    return refuse("invalid-button-name");
  // The lookup cannot miss after the check above as long as the session's profile and the one
  // commit copies are the same.
  return commit([&](ControllerProfile& profile) { findButton(profile, id)->displayName = std::string(trimmedName); });
}

bool VirtualControllerProfileEditing::setButtonBinding(const ControllerBinding& binding, std::string_view buttonID) {
  if (!holdsButton(session.profile(), buttonID)) return refuse("button-unavailable");
  if (!binding.isValid()) return refuse("invalid-key-binding");
  return commit([&](ControllerProfile& profile) {
    auto* button = findButton(profile, buttonID);
    button->binding = binding;
    // Rebinding also resets the trigger, since commit refuses a profile holding any other kind.
    button->trigger = ControllerTrigger::hold;
  });
}

bool VirtualControllerProfileEditing::setTurbo(std::string_view buttonID, bool enabled, std::optional<double> rate) {
  if (!holdsButton(session.profile(), buttonID)) return refuse("invalid-profile");
  // Without a rate the stored one is kept, so turbo can be switched off and on again without
  // losing it. A given rate is checked even when turbo is being disabled.
  if (rate && (!std::isfinite(*rate) || *rate < ControllerButtonProfile::minimumTurboRate ||
               *rate > ControllerButtonProfile::maximumTurboRate))
    return refuse("invalid-profile");
  return commit([&](ControllerProfile& profile) {
    auto* button = findButton(profile, buttonID);
    button->turboEnabled = enabled;
    if (rate) button->turboRate = *rate;
  });
}

bool VirtualControllerProfileEditing::removeButton(std::string_view id) {
  if (!holdsButton(session.profile(), id)) return refuse("button-unavailable");
  const bool removed = commit([&](ControllerProfile& profile) {
    std::erase_if(profile.buttons, [&](const ControllerButtonProfile& button) { return button.id == id; });
    // The placements are removed with the button, so the layouts keep no entry for an id that is
    // gone.
    profile.portrait.buttons.erase(std::string(id));
    profile.landscape.buttons.erase(std::string(id));
  });
  auto& state = link.state();
  // commit has already published while the mapping page still pointed at the removed button, so
  // clearing that reference needs a second publish. If the commit failed the button still exists
  // and the reference stays.
  if (removed && state.mappingControlID == id) {
    state.mappingControlID.reset();
    link.publish();
  }
  return removed;
}
