#include "virtualcontroller/VirtualControllerSessionModel.h"

#include "runtime/UserDefaults.h"
#include "virtualcontroller/VirtualControllerLocalization.h"

#include <algorithm>
#include <cmath>

namespace {

// Turbo toggles are compared with this slack, so a rate that divides the frame
// time evenly toggles on the frame it should despite rounding.
constexpr double turboToggleTolerance = 1e-12;

VirtualControllerOverlayConfiguration initialConfiguration() {
  VirtualControllerOverlayConfiguration configuration;
  configuration.isVisible = false;
  configuration.isEnabled = false;
  configuration.allowsExpandedControls = false;
  configuration.allowsButtonOrientation = false;
  return configuration;
}

bool profileHasOnlyHoldButtons(const ControllerProfile& profile) {
  return std::all_of(profile.buttons.begin(), profile.buttons.end(),
                     [](const ControllerButtonProfile& button) { return button.trigger == ControllerTrigger::hold; });
}

} // namespace

VirtualControllerSessionModel::VirtualControllerSessionModel(ControllerProfileStore& profileStore,
                                                             runtime::UserDefaults& selectionDefaults)
    : profileStore(profileStore), selectionDefaults(selectionDefaults),
      engine([this](const std::vector<ControllerKeyTransition>& batch) { handleTransitions(batch); }),
      configuration_(initialConfiguration()),
      profile_(ControllerProfile::builtInDefault(false, ControllerProfile::builtInLetters())) {}

bool VirtualControllerSessionModel::usesConsoleKeys() const {
  return profileScope_ != ControllerProfileScope::browser && static_cast<bool>(nativeReceive);
}

std::vector<ControllerKey> VirtualControllerSessionModel::availableConsoleKeys() const {
  using B = ControllerConsoleButton;
  std::vector<ControllerKey> keys;
  for (const auto button : {B::up, B::down, B::left, B::right}) keys.push_back(ControllerKey::console(button));
  for (const auto button : actionButtons(profileScope_)) keys.push_back(ControllerKey::console(button));
  return keys;
}

bool VirtualControllerSessionModel::canSendInput() const {
  return configuration_.isVisible && configuration_.isEnabled && appIsActive_ && !isEditingLayout() &&
         usesConsoleKeys() && engine.sessionID().has_value();
}

std::string VirtualControllerSessionModel::selectedProfileKey() const {
  std::string key(selectedProfileKeyBase);
  if (profileScope_ != ControllerProfileScope::browser) key += "." + std::string(toRaw(profileScope_));
  return key;
}

std::string VirtualControllerSessionModel::keyLabel(const ControllerKey& key) {
  const std::string& code = key.code;
  if (code == "Space") return "Space";
  if (code == "Escape") return "Esc";
  if (code == "ControlLeft" || code == "ControlRight") return "Ctrl";
  if (code == "ShiftLeft" || code == "ShiftRight") return "Shift";
  if (code == "AltLeft" || code == "AltRight") return "Alt";
  if (code == "MetaLeft" || code == "MetaRight") return "Meta";
  if (code.size() > 3 && code.starts_with("Key")) return code.substr(code.size() - 1);
  return key.key;
}

void VirtualControllerSessionModel::setLanguageTag(std::string_view tag) {
  configuration_.languageTag = VirtualControllerLocalization::normalizedLanguageTag(tag);
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::attachNative(ControllerProfileScope scope, NativeReceiver receive) {
  if (!isEmulatorScope(scope)) return;
  const bool wasVisible = configuration_.isVisible;
  hide();
  resetInput(ControllerReleaseReason::tabChanged);
  profileScope_ = scope;
  nativeReceive = std::move(receive);
  loadNormalProfilesIfNeeded();
  normalSelectedProfileID = foundation::UUID::parse(selectionDefaults.stringValue(selectedProfileKey()));
  setExpandedControlsEnabled(true);
  applyProfile(preferredProfile());
  if (wasVisible)
    show();
  else
    beginSessionIfPossible();
  publish();
}

void VirtualControllerSessionModel::setAppActive(bool active) {
  if (active == appIsActive_) return;
  appIsActive_ = active;
  if (!active) releaseAll(ControllerReleaseReason::inactive, "inactive");
  if (active) beginSessionIfPossible();
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::show() {
  if (configuration_.isVisible) return;
  lastInputError_.reset();
  configuration_.isVisible = true;
  beginSessionIfPossible();
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::hide() {
  if (!configuration_.isVisible && !engine.sessionID()) return;
  configuration_.isVisible = false;
  releaseAll(ControllerReleaseReason::hidden, "hidden");
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::releaseAll(ControllerReleaseReason reason, std::string_view) {
  if (resetting) return;
  resetting = true;
  resetInput(reason);
  configuration_.isEnabled = false;
  configuration_.sessionID = "unbound";
  resetting = false;
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::beginSessionIfPossible() {
  if (resetting || !usesConsoleKeys() || !configuration_.isVisible || !appIsActive_ || isEditingLayout() ||
      engine.sessionID())
    return;
  const auto id = foundation::UUID::random();
  engine.beginSession(id);
  configuration_.sessionID = id.uuidString();
  configuration_.isEnabled = true;
  lastInputError_.reset();
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::advanceNativeTurbo(double elapsed) {
  if (!usesConsoleKeys() || !canSendInput()) return;
  if (!std::isfinite(elapsed) || elapsed <= 0 || elapsed > maximumTurboStep) return;
  std::vector<std::string> controls;
  for (const auto& [control, group] : nativeTurboGroups_) controls.push_back(control);
  for (const auto& control : controls) {
    const auto found = nativeTurboGroups_.find(control);
    if (found == nativeTurboGroups_.end()) continue;
    NativeTurboGroup& group = found->second;
    if (engine.sessionID() != group.sessionID) {
      const auto sources = group.sources;
      for (const auto& source : sources) {
        stopTurbo(source);
        engine.release(source);
      }
      continue;
    }
    group.phaseProgress += 2 * group.rate * elapsed;
    if (group.phaseProgress + turboToggleTolerance < 1) continue;
    group.pressed = !group.pressed;
    group.phaseProgress = std::max(0.0, std::fmod(group.phaseProgress - 1, 1.0));
    const NativeTurboGroup snapshot = group;
    for (const auto& source : snapshot.sources) {
      if (!canSendInput() || engine.sessionID() != snapshot.sessionID) return;
      if (snapshot.pressed) {
        if (auto pressed = engine.press(source, snapshot.binding); !pressed) {
          reportInputError(pressed.error());
          return;
        }
      } else {
        engine.release(source);
      }
    }
  }
}

std::expected<void, ControllerInputError>
VirtualControllerSessionModel::pressNativeTurbo(std::string_view controlID, std::string_view sourceID,
                                                const ControllerBinding& binding, double rate) {
  using Kind = ControllerInputError::Kind;
  const auto fail = [](Kind kind) { return std::unexpected(ControllerInputError::of(kind)); };
  if (!std::isfinite(rate) || rate < ControllerButtonProfile::minimumTurboRate ||
      rate > ControllerButtonProfile::maximumTurboRate || !binding.isValid())
    return fail(Kind::invalidBinding);
  if (sourceID.empty() || sourceID.size() > ControllerInputEngine::maximumSourceIDBytes)
    return fail(Kind::invalidSourceIdentifier);
  if (!engine.sessionID()) return fail(Kind::noActiveSession);
  if (const auto mapped = nativeTurboSourceControls.find(sourceID); mapped != nativeTurboSourceControls.end()) {
    if (mapped->second == controlID) return {};
    return fail(Kind::invalidSourceIdentifier);
  }
  if (nativeTurboSourceControls.size() >= maximumNativeTurboSources) return fail(Kind::sourceCapacity);
  const std::string control(controlID);
  NativeTurboGroup group;
  if (const auto existing = nativeTurboGroups_.find(control); existing != nativeTurboGroups_.end()) {
    group = existing->second;
    if (group.sessionID != *engine.sessionID() || group.binding != binding || group.rate != rate)
      return fail(Kind::invalidBinding);
  } else {
    group = {*engine.sessionID(), binding, rate, {}, true, 0};
  }
  group.sources.insert(std::string(sourceID));
  const bool pressed = group.pressed;
  nativeTurboGroups_[control] = std::move(group);
  nativeTurboSourceControls.emplace(std::string(sourceID), control);
  if (pressed) return engine.press(sourceID, binding);
  return {};
}

void VirtualControllerSessionModel::handle(const VirtualControllerOverlayEvent& event) {
  using Event = VirtualControllerOverlayEvent;
  if (const auto* button = std::get_if<Event::ButtonChanged>(&event.value)) {
    if (!button->isPressed) {
      stopTurbo(button->sourceID);
      engine.release(button->sourceID);
      return;
    }
    pressButton(*button);
  } else if (const auto* stick = std::get_if<Event::JoystickChanged>(&event.value)) {
    moveStick(*stick);
  } else if (const auto* release = std::get_if<Event::ReleaseAll>(&event.value)) {
    stopAllTurbo();
    engine.releaseAll(releaseReasonFromRaw(release->reason).value_or(ControllerReleaseReason::touchCancelled));
    heldCodes_ = engine.pressedCodes();
    std::sort(heldCodes_.begin(), heldCodes_.end());
    publish();
  } else if (std::holds_alternative<Event::HideRequested>(event.value)) {
    hide();
  }
  // Editing, sheets and layout events belong to the controller's settings screens.
}

void VirtualControllerSessionModel::pressButton(const VirtualControllerOverlayEvent::ButtonChanged& event) {
  if (!canSendInput() || !expandedControlsEnabled_) return;
  const auto button =
      std::find_if(profile_.buttons.begin(), profile_.buttons.end(),
                   [&](const ControllerButtonProfile& candidate) { return candidate.id == event.controlID; });
  if (button == profile_.buttons.end()) return;
  const auto result = button->turboEnabled
                          ? pressNativeTurbo(event.controlID, event.sourceID, button->binding, button->turboRate)
                          : engine.press(event.sourceID, button->binding);
  if (!result) reportInputError(result.error());
}

void VirtualControllerSessionModel::moveStick(const VirtualControllerOverlayEvent::JoystickChanged& event) {
  if (!std::isfinite(event.x) || !std::isfinite(event.y)) {
    reportInputError(ControllerInputError::of(ControllerInputError::Kind::invalidAxes));
    return;
  }
  if (event.x == 0 && event.y == 0) {
    engine.release(event.sourceID);
    return;
  }
  if (!canSendInput() || !expandedControlsEnabled_) return;
  const auto result = profile_.directionMode == ControllerDirectionMode::dpad
                          ? engine.setDirectionPad(event.sourceID, event.x, event.y, profile_.joystickBindings)
                          : engine.setJoystick(event.sourceID, event.x, event.y, profile_.joystickBindings,
                                               profile_.joystickParameters);
  if (!result) reportInputError(result.error());
}

void VirtualControllerSessionModel::handleTransitions(const std::vector<ControllerKeyTransition>& batch) {
  heldCodes_ = engine.pressedCodes();
  std::sort(heldCodes_.begin(), heldCodes_.end());
  if (!batch.empty() && nativeReceive) nativeReceive(batch);
  publish();
}

void VirtualControllerSessionModel::resetInput(ControllerReleaseReason reason) {
  stopAllTurbo();
  // The native road hears the key-ups of a release: the emulator must see them.
  engine.releaseAll(reason);
  engine.beginSession(std::nullopt);
  heldCodes_.clear();
}

void VirtualControllerSessionModel::stopTurbo(std::string_view sourceID) {
  const auto mapped = nativeTurboSourceControls.find(sourceID);
  if (mapped == nativeTurboSourceControls.end()) return;
  const std::string control = mapped->second;
  nativeTurboSourceControls.erase(mapped);
  const auto group = nativeTurboGroups_.find(control);
  if (group == nativeTurboGroups_.end()) return;
  group->second.sources.erase(std::string(sourceID));
  if (group->second.sources.empty()) nativeTurboGroups_.erase(group);
}

void VirtualControllerSessionModel::stopAllTurbo() {
  nativeTurboGroups_.clear();
  nativeTurboSourceControls.clear();
}

void VirtualControllerSessionModel::reportInputError(const ControllerInputError& error) {
  using Kind = ControllerInputError::Kind;
  switch (error.kind) {
  case Kind::invalidSourceIdentifier: lastInputError_ = "invalid-source"; break;
  case Kind::sourceCapacity: lastInputError_ = "source-capacity"; break;
  case Kind::invalidAxes: lastInputError_ = "invalid-axes"; break;
  default: lastInputError_ = "input-state-error"; break;
  }
  releaseAll(ControllerReleaseReason::bridgeFailure, "input-state-error");
}

void VirtualControllerSessionModel::refreshStatus() {
  const auto text = [&](std::string_view key) {
    return VirtualControllerLocalization::string(key, configuration_.languageTag);
  };
  std::optional<std::string> status;
  if (!configuration_.isVisible)
    status.reset();
  else if (!appIsActive_)
    status = text("controller.controllerPaused");
  else if (isEditingLayout())
    status.reset();
  else if (profileError_)
    status = text("controller.controllerSettingsNotSavedOpenSettingsToRetry");
  else if (lastInputError_)
    status = text("controller.webpageInputUnavailableReopenTheController");
  configuration_.status = status;
}

void VirtualControllerSessionModel::loadNormalProfilesIfNeeded() {
  if (normalProfilesLoaded) return;
  if (!profileStore.loadNormalProfiles()) profileError_ = "profile-load-failed";
  normalSelectedProfileID = foundation::UUID::parse(selectionDefaults.stringValue(selectedProfileKey()));
  normalProfilesLoaded = true;
}

ControllerProfile VirtualControllerSessionModel::preferredProfile() const {
  std::vector<ControllerProfile> candidates;
  for (auto& profile : profileStore.profiles(profileScope_, false))
    if (profileHasOnlyHoldButtons(profile)) candidates.push_back(std::move(profile));
  if (normalSelectedProfileID) {
    for (const auto& candidate : candidates)
      if (candidate.id == *normalSelectedProfileID && !candidate.matchRule) return candidate;
  }
  for (const auto& candidate : candidates)
    if (!candidate.matchRule) return candidate;
  return ControllerProfile::defaultProfiles(profileScope_).front();
}

void VirtualControllerSessionModel::applyProfile(ControllerProfile profile) {
  profile_ = std::move(profile);
  syncConfigurationFromProfile();
}

void VirtualControllerSessionModel::syncConfigurationFromProfile() {
  if (!expandedControlsEnabled_) return;
  const auto layoutOf = [](const ControllerLayout& layout) {
    VirtualControllerOverlayLayout overlay;
    overlay.joystick = {layout.joystick.centerX, layout.joystick.centerY, layout.joystick.diameter};
    for (const auto& [id, placement] : layout.buttons)
      overlay.buttons[id] = {placement.centerX, placement.centerY, placement.diameter};
    return overlay;
  };
  configuration_.layouts = {layoutOf(profile_.portrait), layoutOf(profile_.landscape)};
  configuration_.buttons.clear();
  for (const auto& button : profile_.buttons)
    configuration_.buttons.push_back({button.id, button.displayName, button.displayName});
  configuration_.opacity = profile_.opacity;
  configuration_.directionMode = profile_.directionMode;
  configuration_.buttonOrientation = profile_.buttonOrientation;
  configuration_.allowsButtonOrientation = profileScope_ == ControllerProfileScope::browser && expandedControlsEnabled_;
}

void VirtualControllerSessionModel::setExpandedControlsEnabled(bool enabled) {
  if (enabled == expandedControlsEnabled_) return;
  releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
  expandedControlsEnabled_ = enabled;
  configuration_.allowsExpandedControls = enabled;
  configuration_.allowsEditing = enabled;
  configuration_.allowsMappings = enabled;
  configuration_.allowsProfiles = enabled;
  configuration_.allowsButtonOrientation = enabled && profileScope_ == ControllerProfileScope::browser;
  if (enabled) loadNormalProfilesIfNeeded();
  beginSessionIfPossible();
  refreshStatus();
}
