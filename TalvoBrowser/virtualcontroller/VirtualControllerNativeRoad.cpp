// The road to an emulator: console transitions go to its receiver, sessions
// start without a handshake, and turbo advances with the emulated frames.
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include <algorithm>
#include <cmath>

namespace {

// Turbo toggles are compared with this slack, so a rate that divides the frame
// time evenly toggles on the frame it should despite rounding.
constexpr double turboToggleTolerance = 1e-12;

} // namespace

std::vector<ControllerKey> VirtualControllerSessionModel::consoleKeyChoices() const {
  using B = ControllerConsoleButton;
  std::vector<ControllerKey> keys;
  for (const auto button : {B::up, B::down, B::left, B::right}) keys.push_back(ControllerKey::console(button));
  for (const auto button : actionButtons(profileScope_)) keys.push_back(ControllerKey::console(button));
  return keys;
}

void VirtualControllerSessionModel::attachNative(ControllerProfileScope scope, NativeReceiver receive) {
  if (!isEmulatorScope(scope)) return;
  const bool wasVisible = configuration_.isVisible;
  hide();
  attach(nullptr, std::nullopt, false, std::nullopt);
  profileScope_ = scope;
  nativeReceive = std::move(receive);
  bridgeStatus_.reset();
  pageMatchContext_.reset();
  loadNormalProfilesIfNeeded();
  normalSelectedProfileID = storedSelection();
  setExpandedControlsEnabled(true);
  applyPreferredProfile();
  if (wasVisible)
    show();
  else
    beginSessionIfPossible();
  publish();
}

void VirtualControllerSessionModel::beginNativeSession() {
  if (!sessionMayBegin() || engine.sessionID()) return;
  const auto id = newID();
  engine.beginSession(id);
  configuration_.sessionID = sessionText(id);
  configuration_.isEnabled = true;
  awaitingInitialFrame_ = false;
  lastInputError_.reset();
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::advanceNativeTurbo(double elapsed) {
  if (!isNativeMode() || !canSendInput()) return;
  if (!std::isfinite(elapsed) || elapsed <= 0 || elapsed > maximumTurboStep) return;
  if (nativeTurboGroups_.empty()) return;
  std::vector<std::string> controls;
  controls.reserve(nativeTurboGroups_.size());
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
