// Creating, renaming, choosing and deleting profiles, tying one to the page,
// and the stick's keys and dead zone. Every change of the active profile goes
// through commitProfileEdit.
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include "controller/ControllerText.h"
#include "runtime/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace {

bool isAcceptableName(std::string_view trimmedName, std::size_t maximumCharacters) {
  const std::size_t count = controllertext::characterCount(trimmedName);
  return count >= 1 && count <= maximumCharacters;
}

bool hasOnlyHoldButtons(const ControllerProfile& profile) {
  return std::all_of(profile.buttons.begin(), profile.buttons.end(),
                     [](const ControllerButtonProfile& button) { return button.trigger == ControllerTrigger::hold; });
}

} // namespace

bool VirtualControllerSessionModel::refuse(std::string_view code) {
  profileError_ = std::string(code);
  refreshStatus();
  publish();
  return false;
}

bool VirtualControllerSessionModel::canCreateProfile() const {
  return expandedControlsEnabled_ && !editSnapshot_ &&
         profileStore.profileCount(isPrivate_) < ControllerProfileStore::maximumProfiles;
}

bool VirtualControllerSessionModel::canDeleteProfile() const {
  if (!expandedControlsEnabled_) return false;
  const auto presets = ControllerProfile::defaultProfiles(profileScope_);
  return std::none_of(presets.begin(), presets.end(),
                      [&](const ControllerProfile& preset) { return preset.id == profile_.id; });
}

const ControllerBinding&
VirtualControllerSessionModel::directionBinding(VirtualControllerJoystickDirection direction) const {
  const auto& bindings = profile_.joystickBindings;
  switch (direction) {
  case VirtualControllerJoystickDirection::up: return bindings.up;
  case VirtualControllerJoystickDirection::down: return bindings.down;
  case VirtualControllerJoystickDirection::left: return bindings.left;
  case VirtualControllerJoystickDirection::right: return bindings.right;
  }
  return bindings.up;
}

void VirtualControllerSessionModel::rememberSelectedProfile(const foundation::UUID& id) {
  if (isPrivate_) {
    privateSelectedProfileID = id;
    return;
  }
  normalSelectedProfileID = id;
  selectionDefaults.setString(selectedProfileKey(), id.uuidString());
}

void VirtualControllerSessionModel::createProfile(std::string_view name) {
  if (!canCreateProfile()) {
    refuse("profile-capacity");
    return;
  }
  const auto trimmedName = controllertext::trimmed(name);
  if (!isAcceptableName(trimmedName, ControllerProfile::maximumNameCharacters)) {
    refuse("invalid-profile-name");
    return;
  }
  flushOpacity();
  ControllerProfile created = profile_;
  created.id = newID();
  created.name = std::string(trimmedName);
  created.matchRule.reset();
  if (auto saved = profileStore.save(created, isPrivate_); !saved) {
    reportProfileError(saved.error());
    refreshStatus();
    publish();
    return;
  }
  releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
  const auto id = created.id;
  applyProfile(std::move(created));
  rememberSelectedProfile(id);
  profileError_.reset();
  refreshAvailableProfiles();
  beginSessionIfPossible();
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::renameProfile(std::string_view name) {
  const auto trimmedName = controllertext::trimmed(name);
  if (!isAcceptableName(trimmedName, ControllerProfile::maximumNameCharacters)) {
    refuse("invalid-profile-name");
    return;
  }
  commitProfileEdit([newName = std::string(trimmedName)](ControllerProfile& profile) { profile.name = newName; });
}

void VirtualControllerSessionModel::selectProfile(const foundation::UUID& id) {
  if (!expandedControlsEnabled_) return;
  auto candidates = profileStore.profiles(profileScope_, isPrivate_);
  const auto chosen = std::find_if(candidates.begin(), candidates.end(),
                                   [&](const ControllerProfile& candidate) { return candidate.id == id; });
  if (chosen == candidates.end()) return;
  if (!hasOnlyHoldButtons(*chosen)) {
    refuse("unsupported-trigger");
    return;
  }
  flushOpacity();
  releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
  restoreEditSnapshot();
  applyProfile(std::move(*chosen));
  rememberSelectedProfile(id);
  profileError_.reset();
  refreshAvailableProfiles();
  beginSessionIfPossible();
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::deleteProfile() {
  if (!canDeleteProfile()) return;
  const auto id = profile_.id;
  if (auto deleted = profileStore.deleteProfile(id, isPrivate_); !deleted) {
    reportProfileError(deleted.error());
    refreshStatus();
    publish();
    return;
  }
  removePendingOpacity(id);
  releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
  restoreEditSnapshot();
  applyPreferredProfile();
  profileError_.reset();
  beginSessionIfPossible();
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::matchCurrentPage(bool includingPath) {
  if (!pageMatchContext_) {
    refuse("matching-unavailable");
    return;
  }
  ControllerMatchRule rule{pageMatchContext_->origin, includingPath ? pageMatchContext_->pathPrefix : std::nullopt};
  commitProfileEdit([rule = std::move(rule)](ControllerProfile& profile) { profile.matchRule = rule; });
}

bool VirtualControllerSessionModel::removeSiteMatch() {
  return commitProfileEdit([](ControllerProfile& profile) { profile.matchRule.reset(); });
}

bool VirtualControllerSessionModel::setDeadzone(double deadzone) {
  if (!std::isfinite(deadzone) || deadzone < ControllerJoystickParameters::minimumDeadzone ||
      deadzone > ControllerJoystickParameters::maximumDeadzone)
    return refuse("invalid-deadzone");
  return commitProfileEdit([deadzone](ControllerProfile& profile) { profile.joystickParameters.deadzone = deadzone; });
}

bool VirtualControllerSessionModel::setDirectionBinding(const ControllerBinding& binding,
                                                        VirtualControllerJoystickDirection direction) {
  if (!binding.isValid()) return refuse("invalid-key-binding");
  return commitProfileEdit([&](ControllerProfile& profile) {
    auto& bindings = profile.joystickBindings;
    switch (direction) {
    case VirtualControllerJoystickDirection::up: bindings.up = binding; break;
    case VirtualControllerJoystickDirection::down: bindings.down = binding; break;
    case VirtualControllerJoystickDirection::left: bindings.left = binding; break;
    case VirtualControllerJoystickDirection::right: bindings.right = binding; break;
    }
  });
}

void VirtualControllerSessionModel::applyDirectionPreset(bool arrowKeys) {
  if (profileScope_ != ControllerProfileScope::browser) return;
  commitProfileEdit([arrowKeys](ControllerProfile& profile) {
    profile.joystickBindings = arrowKeys ? ControllerJoystickBindings::arrows() : ControllerJoystickBindings::wasd();
  });
}
