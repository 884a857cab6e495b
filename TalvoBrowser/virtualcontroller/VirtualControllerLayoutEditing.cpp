// Layout editing as a transaction on the active profile, the profile edits
// the overlay asks for directly, and the default layouts a reset restores.
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include <cmath>

namespace {

ControllerLayout profileLayout(const VirtualControllerOverlayLayout& layout) {
  ControllerLayout result;
  result.joystick = {layout.joystick.x, layout.joystick.y, layout.joystick.diameter};
  for (const auto& [id, placement] : layout.buttons) result.buttons[id] = {placement.x, placement.y, placement.diameter};
  return result;
}

// Buttons beyond the reference profile's go on a grid of three columns.
ControllerPlacement gridPlacement(std::size_t index) {
  constexpr double columnStep = 0.25, firstColumn = 0.25, rowStep = 0.13, firstRow = 0.2, diameter = 44;
  return {static_cast<double>(index % 3) * columnStep + firstColumn, static_cast<double>(index / 3) * rowStep + firstRow,
          diameter};
}

} // namespace

// ---- the edit transaction --------------------------------------------------

void VirtualControllerSessionModel::restoreEditSnapshot() {
  if (editSnapshot_) {
    profile_ = *editSnapshot_;
    opacityNeedsSaving = pendingOpacity(profile_.id).has_value();
  }
  editSnapshot_.reset();
  editingContextChanged_ = false;
  layoutSaveFailed_ = false;
  configuration_.mode = VirtualControllerOverlayConfiguration::Mode::playing;
  if (expandedControlsEnabled_) syncConfigurationFromProfile();
}

void VirtualControllerSessionModel::beginLayoutEdit() {
  if (!expandedControlsEnabled_) return;
  if (editSnapshot_) {
    setSettingsPage(std::nullopt);
    return;
  }
  flushOpacity();
  releaseAll(ControllerReleaseReason::editing, "editing");
  editingContextChanged_ = false;
  layoutSaveFailed_ = false;
  editSnapshot_ = profile_;
  configuration_.mode = VirtualControllerOverlayConfiguration::Mode::editing;
  configuration_.isEnabled = false;
  setSettingsPage(std::nullopt);
  setShowsOpacitySheet(false);
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::applyLayoutChange(VirtualControllerOverlayOrientation orientation,
                                                      const VirtualControllerOverlayLayout& layout) {
  if (!expandedControlsEnabled_ || !editSnapshot_ || !isEditing()) return;
  ControllerProfile edited = profile_;
  edited.setLayout(profileLayout(layout), orientation == VirtualControllerOverlayOrientation::portrait
                                              ? ControllerOrientation::portrait
                                              : ControllerOrientation::landscape);
  if (!edited.isValid()) {
    profileError_ = "invalid-layout";
    applyProfile(profile_);
    // A new session id makes the overlay take the profile's layout again.
    configuration_.sessionID = "editing-" + newID().uuidString();
  } else {
    profile_ = std::move(edited);
    syncConfigurationFromProfile();
  }
  publish();
}

void VirtualControllerSessionModel::saveLayoutEdit() {
  if (!expandedControlsEnabled_ || !editSnapshot_) return;
  if (auto saved = profileStore.save(profile_, isPrivate_); !saved) {
    reportProfileError(saved.error());
    layoutSaveFailed_ = true;
    refreshStatus();
    publish();
    return;
  }
  removePendingOpacity(profile_.id);
  const bool contextChanged = editingContextChanged_;
  releaseAll(ControllerReleaseReason::editing, "editing");
  editSnapshot_.reset();
  editingContextChanged_ = false;
  layoutSaveFailed_ = false;
  opacityNeedsSaving = false;
  configuration_.mode = VirtualControllerOverlayConfiguration::Mode::playing;
  if (contextChanged) applyPreferredProfile();
  refreshAvailableProfiles();
  profileError_.reset();
  beginSessionIfPossible();
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::cancelLayoutEditing() {
  if (!editSnapshot_) return;
  const bool contextChanged = editingContextChanged_;
  releaseAll(ControllerReleaseReason::editing, "editing");
  restoreEditSnapshot();
  if (contextChanged) applyPreferredProfile();
  profileError_.reset();
  beginSessionIfPossible();
  refreshStatus();
  publish();
}

// ---- requests of the overlay -----------------------------------------------

void VirtualControllerSessionModel::requestMapping(const std::optional<std::string>& controlID) {
  if (!expandedControlsEnabled_) {
    engine.releaseAll(ControllerReleaseReason::editing);
    return;
  }
  const bool known = !controlID || *controlID == joystickControlID ||
                     std::any_of(profile_.buttons.begin(), profile_.buttons.end(),
                                 [&](const ControllerButtonProfile& button) { return button.id == *controlID; });
  if (!known) {
    profileError_ = "button-unavailable";
    refreshStatus();
    publish();
    return;
  }
  mappingControlID_ = controlID;
  setSettingsPage(VirtualControllerSettingsPage::mappings);
  setShowsOpacitySheet(false);
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::showProfiles() {
  if (!expandedControlsEnabled_) {
    engine.releaseAll(ControllerReleaseReason::editing);
    return;
  }
  setSettingsPage(VirtualControllerSettingsPage::profiles);
  setShowsOpacitySheet(false);
  if (editSnapshot_) cancelLayoutEditing();
  refreshAvailableProfiles();
  refreshStatus();
  publish();
}

bool VirtualControllerSessionModel::commitProfileEdit(const std::function<void(ControllerProfile&)>& change) {
  if (!expandedControlsEnabled_) {
    profileError_ = "expanded-controls-disabled";
    refreshStatus();
    publish();
    return false;
  }
  ControllerProfile edited = profile_;
  change(edited);
  const bool holdOnly = std::all_of(edited.buttons.begin(), edited.buttons.end(), [](const auto& button) {
    return button.trigger == ControllerTrigger::hold;
  });
  if (!edited.isValid() || !holdOnly) {
    profileError_ = "invalid-profile";
    refreshStatus();
    publish();
    return false;
  }
  releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
  if (!editSnapshot_) {
    if (auto saved = profileStore.save(edited, isPrivate_); !saved) {
      reportProfileError(saved.error());
      beginSessionIfPossible();
      refreshStatus();
      publish();
      return false;
    }
    removePendingOpacity(edited.id);
  }
  applyProfile(std::move(edited));
  profileError_.reset();
  refreshAvailableProfiles();
  beginSessionIfPossible();
  refreshStatus();
  publish();
  return true;
}

bool VirtualControllerSessionModel::setDirectionMode(ControllerDirectionMode mode) {
  return commitProfileEdit([mode](ControllerProfile& profile) { profile.directionMode = mode; });
}

void VirtualControllerSessionModel::setButtonOrientation(ControllerButtonOrientation orientation) {
  if (!expandedControlsEnabled_ || profileScope_ != ControllerProfileScope::browser ||
      orientation == profile_.buttonOrientation)
    return;
  commitProfileEdit([orientation](ControllerProfile& profile) { profile.buttonOrientation = orientation; });
}

bool VirtualControllerSessionModel::resetProfileLayout() {
  return commitProfileEdit([](ControllerProfile& profile) { restoreDefaultLayouts(profile); });
}

void VirtualControllerSessionModel::setLegacyKeyCodeEnabled(bool enabled) {
  if (!expandedControlsEnabled_ || enabled == legacyKeyCodeEnabled_) return;
  releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
  legacyKeyCodeEnabled_ = enabled;
  beginSessionIfPossible();
  publish();
}

// ---- viewports and default layouts -----------------------------------------

void VirtualControllerSessionModel::storeViewport(VirtualControllerOverlayOrientation orientation, double width,
                                                  double height) {
  const auto valid = [](double side) { return std::isfinite(side) && side > 0 && side <= maximumViewportSide; };
  if (!valid(width) || !valid(height)) return;
  (orientation == VirtualControllerOverlayOrientation::portrait ? portraitViewport_ : landscapeViewport_) =
      LayoutViewport{width, height};
}

VirtualControllerSessionModel::LayoutViewport
VirtualControllerSessionModel::layoutViewport(ControllerOrientation orientation) const {
  constexpr LayoutViewport portraitFallback{360, 640}, landscapeFallback{640, 360};
  if (orientation == ControllerOrientation::portrait) {
    if (portraitViewport_) return *portraitViewport_;
    if (landscapeViewport_)
      return {std::min(landscapeViewport_->width, landscapeViewport_->height),
              std::max(landscapeViewport_->width, landscapeViewport_->height)};
    return portraitFallback;
  }
  if (landscapeViewport_) return *landscapeViewport_;
  if (portraitViewport_)
    return {std::max(portraitViewport_->width, portraitViewport_->height),
            std::min(portraitViewport_->width, portraitViewport_->height)};
  return landscapeFallback;
}

void VirtualControllerSessionModel::restoreDefaultLayouts(ControllerProfile& profile) {
  std::vector<std::string> ids;
  for (const auto& button : profile.buttons) ids.push_back(button.id);
  profile.portrait = defaultLayout(ControllerOrientation::portrait, profile, ids);
  profile.landscape = defaultLayout(ControllerOrientation::landscape, profile, ids);
}

ControllerLayout VirtualControllerSessionModel::defaultLayout(ControllerOrientation orientation,
                                                              const ControllerProfile& profile,
                                                              const std::vector<std::string>& buttonIDs) {
  const auto presets = ControllerProfile::defaultProfiles(profile.scope);
  const auto reference = std::find_if(presets.begin(), presets.end(),
                                      [&](const ControllerProfile& preset) { return preset.id == profile.id; });
  const ControllerProfile& source = reference != presets.end() ? *reference : presets.front();
  const ControllerLayout& layout = source.layout(orientation);
  ControllerLayout result;
  result.joystick = layout.joystick;
  for (std::size_t i = 0; i < buttonIDs.size(); ++i) {
    const auto placement =
        i < source.buttons.size() ? layout.buttons.find(source.buttons[i].id) : layout.buttons.end();
    result.buttons[buttonIDs[i]] = placement != layout.buttons.end() ? placement->second : gridPlacement(i);
  }
  return result;
}
