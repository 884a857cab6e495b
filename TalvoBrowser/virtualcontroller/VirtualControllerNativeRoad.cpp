/*
 * Runs a controller session for an emulator and turns held turbo buttons into repeated presses.
 * Attaching switches the session over to a scope and receiver, then starts or shows it; turbo is
 * then driven by advanceTurbo(), whose elapsed time sets the pace. Two maps carry the turbo state,
 * one from control to group and one from source to control, and they must change together. Sources
 * that hold the same control share one group and so toggle in step.
 */
#include "virtualcontroller/VirtualControllerNativeRoad.h"

#include "virtualcontroller/VirtualControllerSessionLink.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include <algorithm>
#include <cmath>

namespace {

// Turbo toggles are compared with this slack, so a rate that divides the frame
// time evenly toggles on the frame it should despite rounding.
constexpr double turboToggleTolerance = 1e-12;

} // namespace

VirtualControllerNativeRoad::VirtualControllerNativeRoad(VirtualControllerSessionModel& session,
                                                         VirtualControllerSessionLink& link)
    : session(session), link(link) {}

std::vector<ControllerKey> VirtualControllerNativeRoad::consoleKeyChoices() const {
  using B = ControllerConsoleButton;
  std::vector<ControllerKey> keys;
  for (const auto button : {B::up, B::down, B::left, B::right}) keys.push_back(ControllerKey::console(button));
  for (const auto button : actionButtons(session.profileScope())) keys.push_back(ControllerKey::console(button));
  return keys;
}

void VirtualControllerNativeRoad::attach(ControllerProfileScope scope, Receiver receiver) {
  if (!isEmulatorScope(scope)) return;
  auto& state = link.state();
  // Read before hide(), so the end of the function can bring back what was on screen.
  const bool wasVisible = state.configuration.isVisible;
  session.hide();
  session.attach(nullptr, std::nullopt, false, std::nullopt);
  state.profileScope = scope;
  // Stored only after the hide and the empty attach above, so neither runs with the new receiver
  // in place.
  receive = std::move(receiver);
  session.webRoad().forgetStatus();
  state.pageMatchContext.reset();
  link.loadNormalProfilesIfNeeded();
  // Needs the new scope set above, because the selection and the preferred profile are chosen for
  // it.
  link.reloadStoredSelection();
  session.setExpandedControlsEnabled(true);
  link.applyPreferredProfile();
  if (wasVisible)
    session.show();
  else
    link.beginSessionIfPossible();
  link.publish();
}

void VirtualControllerNativeRoad::beginSession() {
  auto& engine = link.engine();
  // A session that is already running is kept, so a repeated call changes nothing.
  if (!link.sessionMayBegin() || engine.sessionID()) return;
  auto& state = link.state();
  const auto id = link.newID();
  engine.beginSession(id);
  state.configuration.sessionID = id.uuidString();
  state.configuration.isEnabled = true;
  session.webRoad().stopAwaitingFrame();
  state.lastInputError.reset();
  link.refreshStatus();
  link.publish();
}

void VirtualControllerNativeRoad::advanceTurbo(double elapsed) {
  if (!session.isNativeMode() || !link.canSendInput()) return;
  // A rejected step leaves each group's phase as it was, so turbo resumes where it stopped.
  if (!std::isfinite(elapsed) || elapsed <= 0 || elapsed > maximumTurboStep) return;
  if (turboGroups_.empty()) return;
  auto& engine = link.engine();
  // The names are copied because stopTurbo() can erase groups during the loop; each is looked up
  // again before use.
  std::vector<std::string> controls;
  controls.reserve(turboGroups_.size());
  for (const auto& [control, group] : turboGroups_) controls.push_back(control);
  for (const auto& control : controls) {
    const auto found = turboGroups_.find(control);
    if (found == turboGroups_.end()) continue;
    TurboGroup& group = found->second;
    if (engine.sessionID() != group.sessionID) {
      // The group belongs to an earlier session. Its sources are copied first, since stopTurbo()
      // removes them from this very set and erases the group with the last one, after which the
      // reference is dead.
      const auto sources = group.sources;
      for (const auto& source : sources) {
        stopTurbo(source);
        engine.release(source);
      }
      continue;
    }
    // Progress counts half cycles, and 1 means a toggle. With rate 10 and frames of 1/60 s each
    // frame adds 1/3, so the state flips on every third frame and a full press and release takes
    // six.
    group.phaseProgress += 2 * group.rate * elapsed;
    if (group.phaseProgress + turboToggleTolerance < 1) continue;
    group.pressed = !group.pressed;
    // Keeps the remainder but toggles once at most per step: progress 2.5 flips once and leaves
    // 0.5. The lower bound catches a toggle allowed by the tolerance just below 1, where the
    // remainder would be slightly negative.
    group.phaseProgress = std::max(0.0, std::fmod(group.phaseProgress - 1, 1.0));
    // A copy, so the loop stays valid even if a press or release leads back to code that changes
    // the groups.
    const TurboGroup snapshot = group;
    for (const auto& source : snapshot.sources) {
      // Checked again for each source, because an earlier press or release may have ended the
      // session or stopped input.
      if (!link.canSendInput() || engine.sessionID() != snapshot.sessionID) return;
      if (snapshot.pressed) {
        if (auto pressed = engine.press(source, snapshot.binding); !pressed) {
          link.reportInputError(pressed.error());
          return;
        }
      } else {
        engine.release(source);
      }
    }
  }
}

// Registers a source as holding a turbo control and presses it if the group is in its pressed
// half. All checks come before the maps are touched, so a refused call leaves no trace in them.
std::expected<void, ControllerInputError> VirtualControllerNativeRoad::pressTurbo(std::string_view controlID,
                                                                                  std::string_view sourceID,
                                                                                  const ControllerBinding& binding,
                                                                                  double rate) {
  using Kind = ControllerInputError::Kind;
  const auto fail = [](Kind kind) { return std::unexpected(ControllerInputError::of(kind)); };
  if (!std::isfinite(rate) || rate < ControllerButtonProfile::minimumTurboRate ||
      rate > ControllerButtonProfile::maximumTurboRate || !binding.isValid())
    return fail(Kind::invalidBinding);
  if (sourceID.empty() || sourceID.size() > ControllerInputEngine::maximumSourceIDBytes)
    return fail(Kind::invalidSourceIdentifier);
  auto& engine = link.engine();
  if (!engine.sessionID()) return fail(Kind::noActiveSession);
  if (const auto mapped = turboSourceControls.find(sourceID); mapped != turboSourceControls.end()) {
    // A repeat for the same control succeeds without a second press; a source cannot hold two
    // controls at once.
    if (mapped->second == controlID) return {};
    return fail(Kind::invalidSourceIdentifier);
  }
  if (turboSourceControls.size() >= maximumTurboSources) return fail(Kind::sourceCapacity);
  const std::string control(controlID);
  TurboGroup group;
  if (const auto existing = turboGroups_.find(control); existing != turboGroups_.end()) {
    group = existing->second;
    // A further source may join only with the same session, binding and rate, as the group has one
    // phase for them all.
    if (group.sessionID != *engine.sessionID() || group.binding != binding || group.rate != rate)
      return fail(Kind::invalidBinding);
  } else {
    // A new group starts pressed with no progress, so the button goes down at once and not after
    // the first half cycle.
    group = {*engine.sessionID(), binding, rate, {}, true, 0};
  }
  group.sources.insert(std::string(sourceID));
  const bool pressed = group.pressed;
  turboGroups_[control] = std::move(group);
  turboSourceControls.emplace(std::string(sourceID), control);
  // A source that joins during the released half sends nothing yet; the next toggle in
  // advanceTurbo() presses it.
  if (pressed) return engine.press(sourceID, binding);
  return {};
}

// Only forgets the source. Releasing it in the engine is a separate call, as advanceTurbo() does
// for groups of an earlier session.
void VirtualControllerNativeRoad::stopTurbo(std::string_view sourceID) {
  const auto mapped = turboSourceControls.find(sourceID);
  if (mapped == turboSourceControls.end()) return;
  // Copied before the erase, which destroys the string it comes from.
  const std::string control = mapped->second;
  turboSourceControls.erase(mapped);
  const auto group = turboGroups_.find(control);
  if (group == turboGroups_.end()) return;
  group->second.sources.erase(std::string(sourceID));
  if (group->second.sources.empty()) turboGroups_.erase(group);
}

void VirtualControllerNativeRoad::stopAllTurbo() {
  turboGroups_.clear();
  turboSourceControls.clear();
}
