/*
 * Runs layout editing as a transaction on the session's state, and works out default layouts and
 * places for new buttons. begin copies the profile into editSnapshot_, whose presence marks an
 * open edit; applyChange alters the live profile, save writes it to the store and cancel puts the
 * copy back. Starting, cancelling and a successful save release held input before the mode
 * changes. The placing methods work from the last viewport reported for each orientation, so
 * storeViewport should come before them; fixed sizes stand in until then.
 */
#include "virtualcontroller/VirtualControllerLayoutEditing.h"

#include "virtualcontroller/VirtualControllerSessionLink.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// The numbers are copied without scaling, so both kinds of layout must use the same units.
ControllerLayout profileLayout(const VirtualControllerOverlayLayout& layout) {
  ControllerLayout result;
  result.joystick = {layout.joystick.x, layout.joystick.y, layout.joystick.diameter};
  for (const auto& [id, placement] : layout.buttons) result.buttons[id] = {placement.x, placement.y, placement.diameter};
  return result;
}

// Buttons beyond the reference profile's go on a grid of three columns.
ControllerPlacement gridPlacement(std::size_t index) {
  // The index counts from zero and fills row by row: 4 is column 1 of row 1, so x = 0.5 and y =
  // 0.33.
  constexpr double columnStep = 0.25, firstColumn = 0.25, rowStep = 0.13, firstRow = 0.2, diameter = 44;
  return {static_cast<double>(index % 3) * columnStep + firstColumn, static_cast<double>(index / 3) * rowStep + firstRow,
          diameter};
}

} // namespace

VirtualControllerLayoutEditing::VirtualControllerLayoutEditing(VirtualControllerSessionModel& session,
                                                               VirtualControllerSessionLink& link)
    : session(session), link(link), shuffleAnchors([](std::vector<std::string>& ids) {
        // Static, so it is seeded once, at the first shuffle, and shared by all instances.
        static std::mt19937 generator{std::random_device{}()};
        std::shuffle(ids.begin(), ids.end(), generator);
      }) {}

// ---- the edit transaction --------------------------------------------------

void VirtualControllerLayoutEditing::restoreSnapshot() {
  // Ends in playing mode even when there is no snapshot. It neither releases input nor publishes;
  // cancel does both around it.
  auto& state = link.state();
  if (editSnapshot_) {
    state.profile = *editSnapshot_;
    session.opacityEditing().followPendingOpacity(state.profile.id);
  }
  editSnapshot_.reset();
  editingContextChanged_ = false;
  saveFailed_ = false;
  state.configuration.mode = VirtualControllerOverlayConfiguration::Mode::playing;
  // Comes after the profile is put back, because the configuration is taken from it.
  if (state.expandedControlsEnabled) link.syncConfigurationFromProfile();
}

void VirtualControllerLayoutEditing::begin() {
  auto& state = link.state();
  if (!state.expandedControlsEnabled) return;
  // A second begin keeps the first snapshot. A new copy would hold the changes made so far, and
  // cancel could no longer undo them.
  if (editSnapshot_) {
    session.setSettingsPage(std::nullopt);
    return;
  }
  // Runs before the copy is taken, so anything the flush changes in the profile is part of the
  // snapshot.
  session.opacityEditing().flush();
  link.releaseAll(ControllerReleaseReason::editing, "editing");
  editingContextChanged_ = false;
  saveFailed_ = false;
  editSnapshot_ = state.profile;
  state.configuration.mode = VirtualControllerOverlayConfiguration::Mode::editing;
  state.configuration.isEnabled = false;
  session.setSettingsPage(std::nullopt);
  session.opacityEditing().setShowsSheet(false);
  link.refreshStatus();
  link.publish();
}

void VirtualControllerLayoutEditing::applyChange(VirtualControllerOverlayOrientation orientation,
                                                 const VirtualControllerOverlayLayout& layout) {
  auto& state = link.state();
  // A change that arrives after the edit was saved or cancelled is dropped here.
  if (!state.expandedControlsEnabled || !editSnapshot_ || !state.isEditing()) return;
  // The change is tried on a copy, so an invalid layout never gets into the state. Only the layout
  // of the reported orientation is replaced.
  ControllerProfile edited = state.profile;
  edited.setLayout(profileLayout(layout), orientation == VirtualControllerOverlayOrientation::portrait
                                              ? ControllerOrientation::portrait
                                              : ControllerOrientation::landscape);
  if (!edited.isValid()) {
    state.profileError = "invalid-layout";
    link.applyProfile(state.profile);
    // A new session id makes the overlay take the profile's layout again.
    state.configuration.sessionID = "editing-" + link.newID().uuidString();
  } else {
    // The change lives in memory only; the store sees nothing until save.
    state.profile = std::move(edited);
    link.syncConfigurationFromProfile();
  }
  link.publish();
}

void VirtualControllerLayoutEditing::save() {
  auto& state = link.state();
  if (!state.expandedControlsEnabled || !editSnapshot_) return;
  // A failed save returns with the snapshot and the editing mode untouched, so the user can try
  // again or still cancel.
  if (auto saved = link.profileStore().save(state.profile, state.isPrivate); !saved) {
    link.reportProfileError(saved.error());
    saveFailed_ = true;
    link.refreshStatus();
    link.publish();
    return;
  }
  session.opacityEditing().removePendingOpacity(state.profile.id);
  // Copied because the flag is cleared below, before it is needed.
  const bool contextChanged = editingContextChanged_;
  link.releaseAll(ControllerReleaseReason::editing, "editing");
  editSnapshot_.reset();
  editingContextChanged_ = false;
  saveFailed_ = false;
  session.opacityEditing().setNeedsSaving(false);
  state.configuration.mode = VirtualControllerOverlayConfiguration::Mode::playing;
  // If the context changed during the edit, the profile just saved may no longer be the preferred
  // one, so the choice is made again once the edit is closed.
  if (contextChanged) link.applyPreferredProfile();
  link.refreshAvailableProfiles();
  state.profileError.reset();
  link.beginSessionIfPossible();
  link.refreshStatus();
  link.publish();
}

void VirtualControllerLayoutEditing::cancel() {
  if (!editSnapshot_) return;
  // Must be read before restoreSnapshot, which clears it; read afterwards it would be false each
  // time and the preferred profile would not be applied.
  const bool contextChanged = editingContextChanged_;
  link.releaseAll(ControllerReleaseReason::editing, "editing");
  restoreSnapshot();
  if (contextChanged) link.applyPreferredProfile();
  link.state().profileError.reset();
  link.beginSessionIfPossible();
  link.refreshStatus();
  link.publish();
}

// ---- viewports and default layouts -----------------------------------------

void VirtualControllerLayoutEditing::storeViewport(VirtualControllerOverlayOrientation orientation, double width,
                                                   double height) {
  // Refuses NaN, infinity, zero, negative and oversized sides. One bad side rejects the whole
  // report, and the last good size stays.
  const auto valid = [](double side) { return std::isfinite(side) && side > 0 && side <= maximumViewportSide; };
  if (!valid(width) || !valid(height)) return;
  (orientation == VirtualControllerOverlayOrientation::portrait ? portraitViewport : landscapeViewport) =
      Viewport{width, height};
}

VirtualControllerLayoutEditing::Viewport
VirtualControllerLayoutEditing::viewport(ControllerOrientation orientation) const {
  // The size reported for the orientation wins, then the other one turned, then these. With only
  // 800 × 360 known for landscape, portrait gets 360 × 800. Taking the minimum and maximum, not a
  // plain swap, makes the turned size upright even if the stored one already was.
  constexpr Viewport portraitFallback{360, 640}, landscapeFallback{640, 360};
  if (orientation == ControllerOrientation::portrait) {
    if (portraitViewport) return *portraitViewport;
    if (landscapeViewport)
      return {std::min(landscapeViewport->width, landscapeViewport->height),
              std::max(landscapeViewport->width, landscapeViewport->height)};
    return portraitFallback;
  }
  if (landscapeViewport) return *landscapeViewport;
  if (portraitViewport)
    return {std::max(portraitViewport->width, portraitViewport->height),
            std::min(portraitViewport->width, portraitViewport->height)};
  return landscapeFallback;
}

// Replaces both layouts but keeps the buttons with their names and bindings. Their order in the
// list decides which place each one gets.
void VirtualControllerLayoutEditing::restoreDefaultLayouts(ControllerProfile& profile) {
  std::vector<std::string> ids;
  for (const auto& button : profile.buttons) ids.push_back(button.id);
  profile.portrait = defaultLayout(ControllerOrientation::portrait, profile, ids);
  profile.landscape = defaultLayout(ControllerOrientation::landscape, profile, ids);
}

ControllerLayout VirtualControllerLayoutEditing::defaultLayout(ControllerOrientation orientation,
                                                               const ControllerProfile& profile,
                                                               const std::vector<std::string>& buttonIDs) {
  const auto presets = ControllerProfile::defaultProfiles(profile.scope);
  const auto reference = std::find_if(presets.begin(), presets.end(),
                                      [&](const ControllerProfile& preset) { return preset.id == profile.id; });
  // A profile that is not one of the presets borrows the layout of the first, so the scope must
  // have at least one preset.
  const ControllerProfile& source = reference != presets.end() ? *reference : presets.front();
  const ControllerLayout& layout = source.layout(orientation);
  ControllerLayout result;
  result.joystick = layout.joystick;
  for (std::size_t i = 0; i < buttonIDs.size(); ++i) {
    // Matched by position, not by id: the first button gets the place of the source's first
    // button, whatever they are called. If the source has two buttons, the third goes to
    // gridPlacement(2), at x = 0.75 and y = 0.2.
    const auto placement =
        i < source.buttons.size() ? layout.buttons.find(source.buttons[i].id) : layout.buttons.end();
    result.buttons[buttonIDs[i]] = placement != layout.buttons.end() ? placement->second : gridPlacement(i);
  }
  return result;
}

// ---- new buttons -----------------------------------------------------------

std::optional<double> VirtualControllerLayoutEditing::newButtonDiameter() const {
  // No value lets the placement take the size of the anchor or the reference; the other scopes use
  // one fixed size.
  if (session.profileScope() == ControllerProfileScope::browser) return std::nullopt;
  return emulatorButtonDiameter;
}

void VirtualControllerLayoutEditing::setAnchorShuffle(std::function<void(std::vector<std::string>&)> shuffle) {
  // An empty function is ignored because newButtonPlacements calls the shuffle without a check,
  // and calling an empty std::function throws.
  if (shuffle) shuffleAnchors = std::move(shuffle);
}

bool VirtualControllerLayoutEditing::canPlaceBeside(std::string_view anchorID) const {
  using Placement = VirtualControllerButtonPlacement;
  const auto& profile = session.profile();
  const auto diameter = newButtonDiameter();
  // Both orientations must have room, each measured in its own viewport, with the same diameter
  // that newButtonPlacements uses later.
  return Placement::beside(anchorID, profile.portrait, viewport(ControllerOrientation::portrait), diameter) &&
         Placement::beside(anchorID, profile.landscape, viewport(ControllerOrientation::landscape), diameter);
}

std::optional<VirtualControllerLayoutEditing::NewButtonPlacements>
VirtualControllerLayoutEditing::newButtonPlacements() const {
  using Placement = VirtualControllerButtonPlacement;
  const auto& profile = session.profile();
  std::vector<std::string> ids;
  for (const auto& button : profile.buttons) ids.push_back(button.id);
  // The search below takes the first button with room, so this order decides which one becomes the
  // anchor. Only the list of ids is shuffled, not the profile's buttons.
  shuffleAnchors(ids);
  std::optional<std::string> anchor;
  const auto roomy = std::find_if(ids.begin(), ids.end(), [&](const std::string& id) { return canPlaceBeside(id); });
  // If no button has room in both orientations, the first shuffled one is still passed on:
  // forNewButton can place beside it where one orientation allows it and use rings in the other. A
  // profile without buttons leaves the anchor empty, and the search starts at the reference place.
  if (roomy != ids.end())
    anchor = *roomy;
  else if (!ids.empty())
    anchor = ids.front();

  const auto diameter = newButtonDiameter();
  auto portrait = Placement::forNewButton(profile.portrait, ControllerOrientation::portrait, anchor,
                                          viewport(ControllerOrientation::portrait), diameter);
  auto landscape = Placement::forNewButton(profile.landscape, ControllerOrientation::landscape, anchor,
                                           viewport(ControllerOrientation::landscape), diameter);
  // A place in just one orientation is not enough, since the button has to appear in both layouts.
  if (!portrait || !landscape) return std::nullopt;
  return NewButtonPlacements{*portrait, *landscape};
}
