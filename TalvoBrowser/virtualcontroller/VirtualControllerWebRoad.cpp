// The road to a web page through its controller input bridge, what both
// roads share (releases, resets, turbo stops, input errors) and the status line.
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include "controller/ControllerText.h"
#include "runtime/UserDefaults.h"
#include "virtualcontroller/VirtualControllerLocalization.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

struct ReleaseCode {
  std::string_view code;
  ControllerReleaseReason reason;
};

constexpr std::array<ReleaseCode, 21> releaseCodes{{
    {"hidden", ControllerReleaseReason::hidden},
    {"editing", ControllerReleaseReason::editing},
    {"opacity-settings", ControllerReleaseReason::editing},
    {"controller-settings", ControllerReleaseReason::editing},
    {"mode-changed", ControllerReleaseReason::editing},
    {"navigation", ControllerReleaseReason::navigation},
    {"document-changed", ControllerReleaseReason::navigation},
    {"tab-changed", ControllerReleaseReason::tabChanged},
    {"inactive", ControllerReleaseReason::inactive},
    {"app-inactive", ControllerReleaseReason::inactive},
    {"hidden-page", ControllerReleaseReason::inactive},
    {"blur", ControllerReleaseReason::inactive},
    {"pagehide", ControllerReleaseReason::inactive},
    {"frame-gone", ControllerReleaseReason::frameDestroyed},
    {"target-gone", ControllerReleaseReason::frameDestroyed},
    {"target-changed", ControllerReleaseReason::frameDestroyed},
    {"content-terminated", ControllerReleaseReason::contentTerminated},
    {"rotation", ControllerReleaseReason::rotation},
    {"geometry-changed", ControllerReleaseReason::rotation},
    {"session-changed", ControllerReleaseReason::sessionChanged},
    {"profile-changed", ControllerReleaseReason::profileChanged},
}};

// Web turbo toggles every 1/(2 × rate) seconds.
std::chrono::nanoseconds turboInterval(double rate) {
  constexpr double nanosecondsPerSecond = 1'000'000'000;
  return std::chrono::nanoseconds(static_cast<std::uint64_t>(nanosecondsPerSecond / (2 * rate)));
}

} // namespace

ControllerReleaseReason controllerReleaseReason(std::string_view code) {
  for (const auto& entry : releaseCodes)
    if (entry.code == code) return entry.reason;
  return ControllerReleaseReason::touchCancelled;
}

// ---- binding ---------------------------------------------------------------

void VirtualControllerSessionModel::attach(nembra::WebControllerInputBridge* bridge, std::optional<std::string> pageID,
                                           bool isPrivate, const std::optional<foundation::URL>& url) {
  if (nativeReceive) {
    resetInput(ControllerReleaseReason::tabChanged);
    nativeReceive = nullptr;
    profileScope_ = ControllerProfileScope::browser;
    normalSelectedProfileID = storedSelection();
  }
  if (pageID) *pageID = std::string(controllertext::prefix(*pageID, maximumPageIDCharacters));

  if (bridge == bridge_ && isPrivate == isPrivate_ && pageID == selectedPageID_) {
    applyMatchingProfile(url);
    return;
  }

  flushOpacity();
  nembra::WebControllerInputBridge* old = bridge_;
  resetting = true;
  bindingID = newID();
  if (old) clearBridgeCallbacks(*old);
  showsOpacitySheet_ = false;
  settingsPage_.reset();
  restoreEditSnapshot();
  resetInput(ControllerReleaseReason::tabChanged);
  if (old) {
    old->releaseAll("tab-changed");
    old->setActive(false);
  }

  forgetBridge();
  bridge_ = bridge;
  if (bridge_) bridgeGoing = bridge_->going.connect([this] { forgetBridge(); });
  selectedPageID_ = std::move(pageID);
  isPrivate_ = isPrivate;
  legacyKeyCodeEnabled_ = false;
  opacitySheetSnapshot.reset();
  opacitySheetResolved = true;
  pendingSessionID_.reset();
  lastInputError_.reset();
  bridgeStatus_ = bridge_ ? std::optional(bridge_->status()) : std::nullopt;
  awaitingInitialFrame_ = configuration_.isVisible;
  awaitedPreviousFrameID.reset();
  configuration_.opacity = modeOpacity();
  pageMatchContext_ = matchContext(url);
  if (expandedControlsEnabled_) {
    loadNormalProfilesIfNeeded();
    applyPreferredProfile();
  }
  configuration_.sessionID = unboundSessionID;
  configuration_.isEnabled = false;
  resetting = false;
  refreshStatus();

  if (bridge_) {
    installBridgeCallbacks();
    bridge_->setActive(appIsActive_ && configuration_.isVisible);
    beginSessionIfPossible();
  }
  publish();
}

void VirtualControllerSessionModel::forgetBridge() {
  bridgeGoing.disconnect();
  bridge_ = nullptr;
}

void VirtualControllerSessionModel::installBridgeCallbacks() {
  nembra::WebControllerInputBridge* bound = bridge_;
  const foundation::UUID binding = bindingID;
  // Each callback acts only for the binding it was installed for.
  const auto current = [this, bound, binding] { return bridge_ == bound && bindingID == binding; };
  bound->onStatusChange = [this, current](const nembra::WebControllerInputStatus& status) {
    if (current()) handleBridgeStatus(status);
  };
  bound->onRelease = [this, current](const std::string& code) {
    if (current()) handleBridgeRelease(code);
  };
  bound->onReady = [this, current] {
    if (current()) handleBridgeReady();
  };
}

void VirtualControllerSessionModel::clearBridgeCallbacks(nembra::WebControllerInputBridge& bridge) {
  bridge.onStatusChange = nullptr;
  bridge.onRelease = nullptr;
  bridge.onReady = nullptr;
}

// ---- sessions --------------------------------------------------------------

bool VirtualControllerSessionModel::sessionMayBegin() const {
  return !resetting && configuration_.isVisible && appIsActive_ && !showsOpacitySheet_ && !settingsPage_ &&
         !isEditing();
}

void VirtualControllerSessionModel::beginSessionIfPossible() {
  if (isNativeMode())
    beginNativeSession();
  else
    beginWebSession();
}

void VirtualControllerSessionModel::beginWebSession() {
  if (!sessionMayBegin()) return;
  if (!bridge_ || !bridge_->canBeginSession()) return;
  if (pendingSessionID_ || engine.sessionID()) return;
  awaitingInitialFrame_ = false;
  awaitedPreviousFrameID.reset();
  const auto id = newID();
  pendingSessionID_ = id;
  if (!bridge_->beginSession(id, expandedControlsEnabled_ && legacyKeyCodeEnabled_)) pendingSessionID_.reset();
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::handleBridgeStatus(const nembra::WebControllerInputStatus& status) {
  bridgeStatus_ = status;
  const bool confirmsPending = status.isReady() && status.sessionID && status.sessionID == pendingSessionID_;
  if (confirmsPending && sessionMayBegin() && !resetting) {
    suppressTransitions = true;
    engine.beginSession(status.sessionID);
    suppressTransitions = false;
    pendingSessionID_.reset();
    configuration_.sessionID = sessionText(*status.sessionID);
    configuration_.isEnabled = true;
    lastInputError_.reset();
  } else if (!status.isReady()) {
    configuration_.isEnabled = false;
    configuration_.sessionID = unboundSessionID;
    if (status.state == nembra::WebControllerInputStatus::State::failed)
      lastInputError_ = status.failureMessage.value_or("bridge-failed");
  }
  refreshStatus();
  if (awaitingInitialFrame_ && status.frameID && status.frameID != awaitedPreviousFrameID &&
      status.state != nembra::WebControllerInputStatus::State::failed)
    beginSessionIfPossible();
  publish();
}

void VirtualControllerSessionModel::handleBridgeRelease(const std::string& code) {
  resetInput(controllerReleaseReason(code));
  pendingSessionID_.reset();
  configuration_.isEnabled = false;
  configuration_.sessionID = unboundSessionID;
  if (code == "navigation" || code == "document-changed" || code == "content-terminated") {
    legacyKeyCodeEnabled_ = false;
    awaitingInitialFrame_ = configuration_.isVisible;
    awaitedPreviousFrameID = bridge_ ? bridge_->status().frameID : std::nullopt;
  } else if (code != "reactivated-neutral") {
    awaitingInitialFrame_ = false;
  }
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::handleBridgeReady() {
  lastInputError_.reset();
  beginSessionIfPossible();
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::handleTransitions(const std::vector<ControllerKeyTransition>& batch) {
  heldCodes_ = engine.pressedCodes();
  std::sort(heldCodes_.begin(), heldCodes_.end());
  if (suppressTransitions || batch.empty()) {
    publish();
    return;
  }
  if (nativeReceive) {
    nativeReceive(batch);
  } else if (canSendInput() && bridge_) {
    std::vector<nembra::WebControllerKeyEvent> events;
    events.reserve(batch.size());
    for (const auto& transition : batch)
      events.push_back({transition.sessionID, transition.sequence, transition.code, transition.key,
                        transition.location, transition.kind == ControllerKeyTransition::Kind::down,
                        transition.modifiers.rawValue});
    bridge_->send(events);
  } else {
    resetInput(ControllerReleaseReason::bridgeFailure);
  }
  publish();
}

// ---- releases --------------------------------------------------------------

void VirtualControllerSessionModel::releaseAll(ControllerReleaseReason reason, std::string_view code) {
  if (resetting) return;
  resetting = true;
  resetInput(reason);
  pendingSessionID_.reset();
  awaitingInitialFrame_ = false;
  configuration_.isEnabled = false;
  configuration_.sessionID = unboundSessionID;
  if (bridge_) bridge_->releaseAll(code);
  resetting = false;
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::resetInput(ControllerReleaseReason reason) {
  stopAllTurbo();
  // The native road hears the key-ups of a release; a page lets its keys go itself.
  suppressTransitions = !nativeReceive;
  engine.releaseAll(reason);
  engine.beginSession(std::nullopt);
  suppressTransitions = false;
  heldCodes_.clear();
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

// ---- turbo -----------------------------------------------------------------

void VirtualControllerSessionModel::startTurbo(const std::string& sourceID, const ControllerBinding& binding,
                                               double rate) {
  if (turboTasks.contains(sourceID)) return;
  struct Task {
    std::optional<foundation::UUID> sessionID;
    ControllerBinding binding;
    bool pressed = true;
  };
  auto task = std::make_shared<Task>(Task{engine.sessionID(), binding, true});
  // The timer belongs to the model, so its steps never outlive it.
  turboTasks[sourceID] = turboScheduler->repeat(turboInterval(rate), [this, sourceID, task] {
    if (!canSendInput() || engine.sessionID() != task->sessionID) {
      turboTasks.erase(sourceID);
      return false;
    }
    if (task->pressed) {
      engine.release(sourceID);
    } else if (auto pressed = engine.press(sourceID, task->binding); !pressed) {
      turboTasks.erase(sourceID);
      reportInputError(pressed.error());
      return false;
    }
    task->pressed = !task->pressed;
    return true;
  });
}

void VirtualControllerSessionModel::stopTurbo(std::string_view sourceID) {
  if (const auto task = turboTasks.find(sourceID); task != turboTasks.end()) turboTasks.erase(task);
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
  turboTasks.clear();
  nativeTurboGroups_.clear();
  nativeTurboSourceControls.clear();
}

// ---- status line -----------------------------------------------------------

void VirtualControllerSessionModel::refreshStatus() {
  using State = nembra::WebControllerInputStatus::State;
  const auto text = [&](std::string_view key) -> std::optional<std::string> {
    return VirtualControllerLocalization::string(key, configuration_.languageTag);
  };
  std::optional<std::string> status;
  if (!configuration_.isVisible)
    status.reset();
  else if (!appIsActive_)
    status = text("controller.controllerPaused");
  else if (isEditing())
    status = layoutSaveFailed_ ? text("controller.layoutNotSavedRetrySaveOrCancel") : std::nullopt;
  else if (settingsPage_)
    status = text("controller.controllerSettingsInputPaused");
  else if (showsOpacitySheet_)
    status = text("controller.inputPausedWhileAdjustingOpacity");
  else if (profileError_)
    status = text("controller.controllerSettingsNotSavedOpenSettingsToRetry");
  else if (lastInputError_ || (bridgeStatus_ && bridgeStatus_->state == State::failed))
    status = text("controller.webpageInputUnavailableReopenTheController");
  else if (configuration_.isEnabled)
    status.reset();
  else if ((bridgeStatus_ && bridgeStatus_->state == State::connecting) || pendingSessionID_)
    status = text("controller.connectingWebpageInput");
  else
    status = text("controller.waitingForWebpageInput");
  configuration_.status = std::move(status);
}
