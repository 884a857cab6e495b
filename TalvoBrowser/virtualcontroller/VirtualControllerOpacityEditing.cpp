/*
 * Applies opacity changes at once and decides where they are kept and when they are saved. With
 * expanded controls a change goes into the active profile and a pending map; with basic controls
 * it goes into a value for the browsing mode and is not saved through the profile store. Opening
 * the sheet takes a snapshot, and finishing or cancelling ends with that snapshot forgotten. The
 * private and normal modes have separate values and maps, picked by the session's current mode.
 */
#include "virtualcontroller/VirtualControllerOpacityEditing.h"

#include "virtualcontroller/VirtualControllerSessionLink.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include <algorithm>
#include <cmath>

VirtualControllerOpacityEditing::VirtualControllerOpacityEditing(VirtualControllerSessionModel& session,
                                                                 VirtualControllerSessionLink& link)
    : session(session), link(link) {}

double VirtualControllerOpacityEditing::modeOpacity() const {
  return session.isPrivate() ? privateOpacity : normalOpacity;
}

double& VirtualControllerOpacityEditing::storedModeOpacity() {
  return session.isPrivate() ? privateOpacity : normalOpacity;
}

std::map<foundation::UUID, double>& VirtualControllerOpacityEditing::pendingOpacities() {
  return session.isPrivate() ? pendingPrivateOpacity : pendingNormalOpacity;
}

const std::map<foundation::UUID, double>& VirtualControllerOpacityEditing::pendingOpacities() const {
  return session.isPrivate() ? pendingPrivateOpacity : pendingNormalOpacity;
}

// ---- the sheet -------------------------------------------------------------

void VirtualControllerOpacityEditing::setShowsSheet(bool shows) {
  if (shows == showsSheet_) return;
  showsSheet_ = shows;
  if (!shows) {
    link.beginSessionIfPossible();
  } else {
    // A snapshot still held is kept, so a sheet shown again after a failed save can still be
    // cancelled back to the first state.
    if (!sheetSnapshot) takeSnapshot();
    sheetResolved = false;
    // Held inputs are let go, so no key stays down while the sheet covers the controls.
    link.releaseAll(ControllerReleaseReason::editing, "opacity-settings");
  }
  link.publish();
}

void VirtualControllerOpacityEditing::forgetSheet() {
  sheetSnapshot.reset();
  // Marks the sheet as dealt with, so a later sheetDismissed() does not finish it a second time.
  sheetResolved = true;
}

void VirtualControllerOpacityEditing::takeSnapshot() {
  const auto& state = link.state();
  sheetSnapshot = SheetSnapshot{state.profile.id, state.configuration.opacity, needsSaving,
                                pendingOpacity(state.profile.id), state.profileError};
}

bool VirtualControllerOpacityEditing::finishSheet() {
  // A failed save keeps the snapshot and shows the sheet again if it was closed, so the change can
  // be retried or cancelled.
  if (hasUnsavedChange() && !save()) {
    setShowsSheet(true);
    link.refreshStatus();
    link.publish();
    return false;
  }
  // Comes before closing, so a dismissal reported because of the close finds the sheet resolved.
  forgetSheet();
  setShowsSheet(false);
  link.beginSessionIfPossible();
  link.refreshStatus();
  link.publish();
  return true;
}

void VirtualControllerOpacityEditing::cancelSheet() {
  auto& state = link.state();
  // The snapshot applies only to the profile it was taken from; after a switch, the new profile's
  // opacity is left alone.
  if (sheetSnapshot && sheetSnapshot->profileID == state.profile.id) {
    const auto snapshot = *sheetSnapshot;
    state.configuration.opacity = snapshot.opacity;
    if (state.expandedControlsEnabled) {
      state.profile.opacity = snapshot.opacity;
      needsSaving = snapshot.needsSaving;
      // An unsaved opacity from before the sheet opened is put back as pending; without one, the
      // entry made by the sheet goes.
      if (snapshot.pendingOpacity)
        pendingOpacities()[state.profile.id] = *snapshot.pendingOpacity;
      else
        removePendingOpacity(state.profile.id);
    } else {
      storedModeOpacity() = snapshot.opacity;
    }
    state.profileError = snapshot.profileError;
  }
  forgetSheet();
  setShowsSheet(false);
  link.beginSessionIfPossible();
  link.refreshStatus();
  link.publish();
}

void VirtualControllerOpacityEditing::sheetDismissed() {
  const auto& state = link.state();
  // Dismissing without a choice counts as finishing, so the change is saved. A resolved sheet, a
  // hidden controller or a running reset skips that.
  if (!sheetResolved && state.configuration.isVisible && !state.resetting)
    finishSheet();
  else
    link.beginSessionIfPossible();
}

// ---- the value -------------------------------------------------------------

void VirtualControllerOpacityEditing::setOpacity(double value) {
  // Clamping would let NaN through, so values that are not finite are dropped first.
  if (!std::isfinite(value)) return;
  auto& state = link.state();
  const double opacity = std::clamp(value, ControllerProfile::minimumOpacity, ControllerProfile::maximumOpacity);
  // Any change reopens the transaction, so a dismissal after it will save.
  sheetResolved = false;
  state.configuration.opacity = opacity;
  if (state.expandedControlsEnabled) {
    state.profile.opacity = opacity;
    needsSaving = true;
    // During layout editing the value stays on the profile alone, and hasUnsavedChange() is false
    // too, so the opacity is not saved on its own.
    if (!session.layoutEditing().editSnapshot()) setPendingOpacity(opacity, state.profile.id);
  } else {
    storedModeOpacity() = opacity;
  }
  link.refreshStatus();
  link.publish();
}

void VirtualControllerOpacityEditing::setPendingOpacity(double value, const foundation::UUID& id) {
  auto& pending = pendingOpacities();
  // A full map still takes a new value for a profile it already holds; only a further profile is
  // refused, with an error.
  if (!pending.contains(id) && pending.size() >= maximumPendingOpacities) {
    link.state().profileError = "profile-storage-limit";
    return;
  }
  pending[id] = value;
}

void VirtualControllerOpacityEditing::removePendingOpacity(const foundation::UUID& id) { pendingOpacities().erase(id); }

std::optional<double> VirtualControllerOpacityEditing::pendingOpacity(const foundation::UUID& id) const {
  const auto& pending = pendingOpacities();
  const auto found = pending.find(id);
  if (found == pending.end()) return std::nullopt;
  return found->second;
}

bool VirtualControllerOpacityEditing::hasUnsavedChange() const {
  return session.expandedControlsEnabled() && needsSaving && !session.layoutEditing().editSnapshot();
}

bool VirtualControllerOpacityEditing::save() {
  auto& state = link.state();
  // The pending value and the flag are cleared only after the store accepts the profile, so a
  // failure leaves the change ready for another try.
  if (auto saved = link.profileStore().save(state.profile, state.isPrivate); !saved) {
    link.reportProfileError(saved.error());
    return false;
  }
  removePendingOpacity(state.profile.id);
  needsSaving = false;
  state.profileError.reset();
  link.refreshAvailableProfiles();
  return true;
}

void VirtualControllerOpacityEditing::flush() {
  if (hasUnsavedChange()) save();
}

// Resets the private values only; the normal mode's opacity and pending changes stay.
void VirtualControllerOpacityEditing::discardPrivate() {
  pendingPrivateOpacity.clear();
  privateOpacity = defaultOpacity;
}
