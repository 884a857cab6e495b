// The model's state, visibility, profile choice, sheets and opacity.
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include "controller/ControllerText.h"
#include "runtime/UserDefaults.h"
#include "virtualcontroller/VirtualControllerLocalization.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

VirtualControllerOverlayConfiguration initialConfiguration() {
  VirtualControllerOverlayConfiguration configuration;
  configuration.isVisible = false;
  configuration.isEnabled = false;
  configuration.allowsExpandedControls = false;
  configuration.allowsButtonOrientation = false;
  return configuration;
}

bool hasOnlyHoldButtons(const ControllerProfile& profile) {
  return std::all_of(profile.buttons.begin(), profile.buttons.end(),
                     [](const ControllerButtonProfile& button) { return button.trigger == ControllerTrigger::hold; });
}

} // namespace

std::string_view toRaw(VirtualControllerSettingsPage page) {
  return page == VirtualControllerSettingsPage::mappings ? "mappings" : "profiles";
}

std::string_view toRaw(VirtualControllerJoystickDirection direction) {
  switch (direction) {
  case VirtualControllerJoystickDirection::up: return "up";
  case VirtualControllerJoystickDirection::down: return "down";
  case VirtualControllerJoystickDirection::left: return "left";
  case VirtualControllerJoystickDirection::right: return "right";
  }
  return "up";
}

VirtualControllerSessionModel::VirtualControllerSessionModel(ControllerProfileStore& profileStore,
                                                             runtime::UserDefaults& selectionDefaults,
                                                             Dependencies dependencies)
    : profileStore(profileStore), selectionDefaults(selectionDefaults),
      turboScheduler(dependencies.turboScheduler ? std::move(dependencies.turboScheduler)
                                                 : VirtualControllerTurboScheduler::mainLoop()),
      newID(dependencies.newID ? std::move(dependencies.newID) : [] { return foundation::UUID::random(); }),
      shuffleAnchors([](std::vector<std::string>& ids) {
        static std::mt19937 generator{std::random_device{}()};
        std::shuffle(ids.begin(), ids.end(), generator);
      }),
      engine([this](const std::vector<ControllerKeyTransition>& batch) { handleTransitions(batch); }),
      configuration_(initialConfiguration()),
      profile_(ControllerProfile::builtInDefault(false, ControllerProfile::builtInLetters())), bindingID(newID()) {}

VirtualControllerSessionModel::~VirtualControllerSessionModel() {
  turboTasks.clear();
  if (bridge_) clearBridgeCallbacks(*bridge_);
  bridgeGoing.disconnect();
  engine.setOnTransitions(nullptr);
}

// ---- queries ---------------------------------------------------------------

bool VirtualControllerSessionModel::isNativeMode() const {
  return profileScope_ != ControllerProfileScope::browser && static_cast<bool>(nativeReceive);
}

bool VirtualControllerSessionModel::canSendInput() const {
  if (!configuration_.isVisible || !configuration_.isEnabled || !appIsActive_ || showsOpacitySheet_ ||
      settingsPage_ || isEditing())
    return false;
  if (isNativeMode()) return true;
  return bridge_ && bridge_->status().isReady() && engine.sessionID().has_value();
}

std::string VirtualControllerSessionModel::selectedProfileKey() const {
  std::string key(selectedProfileKeyBase);
  if (profileScope_ != ControllerProfileScope::browser) key += "." + std::string(toRaw(profileScope_));
  return key;
}

std::string VirtualControllerSessionModel::keyDisplayName(const ControllerKey& key) {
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

// ---- visibility and activity ----------------------------------------------

void VirtualControllerSessionModel::setAppActive(bool active) {
  if (active == appIsActive_) return;
  appIsActive_ = active;
  if (!active) releaseAll(ControllerReleaseReason::inactive, "inactive");
  if (bridge_) bridge_->setActive(active && configuration_.isVisible);
  if (active) beginSessionIfPossible();
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::hide() {
  if (!configuration_.isVisible && !engine.sessionID() && !pendingSessionID_) return;
  configuration_.isVisible = false;
  awaitingInitialFrame_ = false;
  opacitySheetSnapshot.reset();
  opacitySheetResolved = true;
  setShowsOpacitySheet(false);
  setSettingsPage(std::nullopt);
  if (editSnapshot_) cancelLayoutEditing();
  releaseAll(ControllerReleaseReason::hidden, "hidden");
  if (bridge_) bridge_->setActive(false);
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::show() {
  if (configuration_.isVisible) return;
  lastInputError_.reset();
  configuration_.isVisible = true;
  awaitingInitialFrame_ = true;
  awaitedPreviousFrameID.reset();
  if (bridge_) {
    bridge_->refreshCurrentDocumentRegistration();
    bridge_->setActive(appIsActive_);
  }
  beginSessionIfPossible();
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::setLanguageTag(std::string_view tag) {
  configuration_.languageTag = VirtualControllerLocalization::normalizedLanguageTag(tag);
  refreshStatus();
  publish();
}

// ---- basic and expanded controls -------------------------------------------

void VirtualControllerSessionModel::showBasicControls() {
  const VirtualControllerOverlayConfiguration basic;
  configuration_.buttons = basic.buttons;
  configuration_.layouts = VirtualControllerOverlayConfiguration::defaultLayouts();
  configuration_.opacity = modeOpacity();
  configuration_.directionMode = ControllerDirectionMode::joystick;
  configuration_.buttonOrientation = ControllerButtonOrientation::portrait;
}

void VirtualControllerSessionModel::setExpandedControlsEnabled(bool enabled) {
  if (enabled == expandedControlsEnabled_) return;
  flushOpacity();
  releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
  resetting = true;
  opacitySheetSnapshot.reset();
  opacitySheetResolved = true;
  setShowsOpacitySheet(false);
  setSettingsPage(std::nullopt);
  restoreEditSnapshot();
  expandedControlsEnabled_ = enabled;
  legacyKeyCodeEnabled_ = false;
  configuration_.allowsExpandedControls = enabled;
  configuration_.allowsEditing = enabled;
  configuration_.allowsMappings = enabled;
  configuration_.allowsProfiles = enabled;
  configuration_.allowsButtonOrientation = enabled && profileScope_ == ControllerProfileScope::browser;
  if (enabled) {
    loadNormalProfilesIfNeeded();
    applyPreferredProfile();
  } else {
    showBasicControls();
  }
  resetting = false;
  beginSessionIfPossible();
  refreshStatus();
  publish();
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

// ---- profile choice --------------------------------------------------------

std::optional<foundation::UUID> VirtualControllerSessionModel::storedSelection() const {
  return foundation::UUID::parse(selectionDefaults.stringValue(selectedProfileKey()));
}

void VirtualControllerSessionModel::loadNormalProfilesIfNeeded() {
  if (isPrivate_ || normalProfilesLoaded) return;
  if (!profileStore.loadNormalProfiles()) profileError_ = "profile-load-failed";
  normalSelectedProfileID = storedSelection();
  normalProfilesLoaded = true;
}

void VirtualControllerSessionModel::applyPreferredProfile() {
  applyProfile(preferredProfile());
  refreshAvailableProfiles();
}

ControllerProfile VirtualControllerSessionModel::preferredProfile() const {
  std::vector<ControllerProfile> candidates;
  for (auto& profile : profileStore.profiles(profileScope_, isPrivate_))
    if (hasOnlyHoldButtons(profile)) candidates.push_back(std::move(profile));

  if (pageMatchContext_) {
    const std::string address = pageMatchContext_->origin + pageMatchContext_->pathPrefix.value_or("/");
    if (const auto url = foundation::URL::parse(address)) {
      const auto origin = ControllerMatchRule::normalizedOrigin(*url);
      const std::string path = ControllerMatchRule::normalizedPathPrefix(url->path());
      const ControllerProfile* best = nullptr;
      std::size_t bestLength = 0;
      for (const auto& candidate : candidates) {
        const auto& rule = candidate.matchRule;
        if (!rule || !rule->isValid() || origin != rule->origin) continue;
        const auto& prefix = rule->pathPrefix;
        const bool pathFits = !prefix || *prefix == "/" || path == *prefix || path.starts_with(*prefix + "/");
        if (!pathFits) continue;
        const std::size_t length = prefix ? controllertext::characterCount(*prefix) : 0;
        if (!best || length > bestLength) {
          best = &candidate;
          bestLength = length;
        }
      }
      if (best) return *best;
    }
  }
  const auto& selected = isPrivate_ ? privateSelectedProfileID : normalSelectedProfileID;
  if (selected) {
    for (const auto& candidate : candidates)
      if (candidate.id == *selected && !candidate.matchRule) return candidate;
  }
  for (const auto& candidate : candidates)
    if (!candidate.matchRule) return candidate;
  return ControllerProfile::defaultProfiles(profileScope_).front();
}

void VirtualControllerSessionModel::applyProfile(ControllerProfile profile) {
  if (!editSnapshot_) {
    if (const auto pending = pendingOpacity(profile.id)) {
      profile.opacity = *pending;
      opacityNeedsSaving = true;
    } else {
      opacityNeedsSaving = false;
    }
  } else {
    opacityNeedsSaving = false;
  }
  profile_ = std::move(profile);
  syncConfigurationFromProfile();
}

void VirtualControllerSessionModel::refreshAvailableProfiles() {
  availableProfiles_ = profileStore.profiles(profileScope_, isPrivate_);
}

void VirtualControllerSessionModel::reportProfileError(const ControllerProfileStoreFailure& failure) {
  const auto error = failure.profileError();
  if (error == ControllerProfileError::invalidProfile)
    profileError_ = "invalid-profile";
  else if (error == ControllerProfileError::profileCapacity)
    profileError_ = "profile-capacity";
  else if (error == ControllerProfileError::snapshotTooLarge)
    profileError_ = "profile-storage-limit";
  else
    profileError_ = "profile-storage-failed";
}

std::optional<ControllerMatchRule>
VirtualControllerSessionModel::matchContext(const std::optional<foundation::URL>& url) const {
  if (!url) return std::nullopt;
  auto origin = ControllerMatchRule::normalizedOrigin(*url);
  if (!origin) return std::nullopt;
  ControllerMatchRule rule{std::move(*origin), ControllerMatchRule::normalizedPathPrefix(url->path())};
  if (!rule.isValid()) return std::nullopt;
  return rule;
}

void VirtualControllerSessionModel::applyMatchingProfile(const std::optional<foundation::URL>& url) {
  auto context = matchContext(url);
  if (context == pageMatchContext_) return;
  pageMatchContext_ = std::move(context);
  const bool hadLegacyKeyCode = std::exchange(legacyKeyCodeEnabled_, false);
  if (!expandedControlsEnabled_) {
    publish();
    return;
  }
  if (editSnapshot_) {
    editingContextChanged_ = true;
    publish();
    return;
  }
  auto preferred = preferredProfile();
  if (preferred.id == profile_.id) {
    if (!hadLegacyKeyCode) {
      publish();
      return;
    }
    releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
  } else {
    flushOpacity();
    releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
    applyProfile(std::move(preferred));
  }
  beginSessionIfPossible();
  publish();
}

void VirtualControllerSessionModel::discardPrivateProfiles() {
  profileStore.removePrivateProfiles();
  pendingPrivateOpacity.clear();
  privateSelectedProfileID.reset();
  privateOpacity = defaultOpacity;
  if (!isPrivate_) return;
  releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
  resetting = true;
  legacyKeyCodeEnabled_ = false;
  opacitySheetSnapshot.reset();
  opacitySheetResolved = true;
  setShowsOpacitySheet(false);
  setSettingsPage(std::nullopt);
  restoreEditSnapshot();
  if (!expandedControlsEnabled_)
    configuration_.opacity = privateOpacity;
  else
    applyPreferredProfile();
  resetting = false;
  beginSessionIfPossible();
  publish();
}

// ---- sheets ----------------------------------------------------------------

void VirtualControllerSessionModel::setShowsOpacitySheet(bool shows) {
  if (shows == showsOpacitySheet_) return;
  showsOpacitySheet_ = shows;
  if (!shows) {
    beginSessionIfPossible();
  } else {
    if (!opacitySheetSnapshot) takeOpacitySnapshot();
    opacitySheetResolved = false;
    releaseAll(ControllerReleaseReason::editing, "opacity-settings");
  }
  publish();
}

void VirtualControllerSessionModel::setSettingsPage(std::optional<VirtualControllerSettingsPage> page) {
  if (page == settingsPage_) return;
  settingsPage_ = page;
  if (page)
    releaseAll(ControllerReleaseReason::editing, "controller-settings");
  else
    beginSessionIfPossible();
  publish();
}

void VirtualControllerSessionModel::closeSettings() {
  setSettingsPage(std::nullopt);
  mappingControlID_.reset();
  beginSessionIfPossible();
  refreshStatus();
  publish();
}

// ---- opacity ---------------------------------------------------------------

void VirtualControllerSessionModel::setOpacity(double value) {
  if (!std::isfinite(value)) return;
  const double opacity = std::clamp(value, ControllerProfile::minimumOpacity, ControllerProfile::maximumOpacity);
  opacitySheetResolved = false;
  configuration_.opacity = opacity;
  if (expandedControlsEnabled_) {
    profile_.opacity = opacity;
    opacityNeedsSaving = true;
    if (!editSnapshot_) setPendingOpacity(opacity, profile_.id);
  } else {
    modeOpacity() = opacity;
  }
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::setPendingOpacity(double value, const foundation::UUID& id) {
  auto& pending = pendingOpacities();
  if (!pending.contains(id) && pending.size() >= maximumPendingOpacities) {
    profileError_ = "profile-storage-limit";
    return;
  }
  pending[id] = value;
}

void VirtualControllerSessionModel::removePendingOpacity(const foundation::UUID& id) { pendingOpacities().erase(id); }

std::optional<double> VirtualControllerSessionModel::pendingOpacity(const foundation::UUID& id) const {
  const auto& pending = pendingOpacities();
  const auto found = pending.find(id);
  if (found == pending.end()) return std::nullopt;
  return found->second;
}

void VirtualControllerSessionModel::takeOpacitySnapshot() {
  opacitySheetSnapshot =
      OpacitySheetSnapshot{profile_.id, configuration_.opacity, opacityNeedsSaving, pendingOpacity(profile_.id),
                           profileError_};
}

bool VirtualControllerSessionModel::hasUnsavedOpacityChange() const {
  return expandedControlsEnabled_ && opacityNeedsSaving && !editSnapshot_;
}

bool VirtualControllerSessionModel::saveOpacity() {
  if (auto saved = profileStore.save(profile_, isPrivate_); !saved) {
    reportProfileError(saved.error());
    return false;
  }
  removePendingOpacity(profile_.id);
  opacityNeedsSaving = false;
  profileError_.reset();
  refreshAvailableProfiles();
  return true;
}

void VirtualControllerSessionModel::flushOpacity() {
  if (expandedControlsEnabled_ && opacityNeedsSaving && !editSnapshot_) saveOpacity();
}

bool VirtualControllerSessionModel::finishOpacitySheet() {
  if (hasUnsavedOpacityChange() && !saveOpacity()) {
    setShowsOpacitySheet(true);
    refreshStatus();
    publish();
    return false;
  }
  opacitySheetResolved = true;
  opacitySheetSnapshot.reset();
  setShowsOpacitySheet(false);
  beginSessionIfPossible();
  refreshStatus();
  publish();
  return true;
}

void VirtualControllerSessionModel::cancelOpacitySheet() {
  if (opacitySheetSnapshot && opacitySheetSnapshot->profileID == profile_.id) {
    const auto snapshot = *opacitySheetSnapshot;
    configuration_.opacity = snapshot.opacity;
    if (expandedControlsEnabled_) {
      profile_.opacity = snapshot.opacity;
      opacityNeedsSaving = snapshot.needsSaving;
      if (snapshot.pendingOpacity)
        pendingOpacities()[profile_.id] = *snapshot.pendingOpacity;
      else
        removePendingOpacity(profile_.id);
    } else {
      modeOpacity() = snapshot.opacity;
    }
    profileError_ = snapshot.profileError;
  }
  opacitySheetResolved = true;
  opacitySheetSnapshot.reset();
  setShowsOpacitySheet(false);
  beginSessionIfPossible();
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::opacitySheetDismissed() {
  if (!opacitySheetResolved && configuration_.isVisible && !resetting)
    finishOpacitySheet();
  else
    beginSessionIfPossible();
}
