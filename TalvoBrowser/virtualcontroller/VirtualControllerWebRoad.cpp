/*
 * Ties one page's input bridge to the controller engine, a session at a time. beginSession offers
 * the bridge a fresh id, and only a ready status that repeats this id starts the engine's session
 * and enables the overlay; a release or a status that isn't ready disables it again. After a
 * navigation the road waits for a frame with a new id before it tries again. A change of page
 * takes beginRebinding, then rebind, then connect, since connect ties its callbacks to the bridge
 * and binding id in place at that moment.
 */
#include "virtualcontroller/VirtualControllerWebRoad.h"

#include "virtualcontroller/VirtualControllerSessionLink.h"
#include "virtualcontroller/VirtualControllerSessionState.h"

#include <utility>

namespace {

// Web turbo toggles every 1/(2 × rate) seconds.
std::chrono::nanoseconds turboInterval(double rate) {
  // A full cycle is one press and one release, hence the 2: a rate of 10 gives 50,000,000 ns, or
  // 50 ms per step. The rate must be above zero.
  constexpr double nanosecondsPerSecond = 1'000'000'000;
  return std::chrono::nanoseconds(static_cast<std::uint64_t>(nanosecondsPerSecond / (2 * rate)));
}

constexpr std::string_view unboundSessionID = VirtualControllerSessionState::unboundSessionID;

} // namespace

VirtualControllerWebRoad::VirtualControllerWebRoad(VirtualControllerSessionLink& link,
                                                   std::shared_ptr<VirtualControllerTurboScheduler> turboScheduler)
    : link(link), turboScheduler(std::move(turboScheduler)), bindingID(link.newID()) {}

// The bridge is not owned and may outlive the road, so its callbacks, which capture this, have to
// go.
VirtualControllerWebRoad::~VirtualControllerWebRoad() {
  turboTasks.clear();
  if (bridge_) clearCallbacks(*bridge_);
}

// ---- binding ---------------------------------------------------------------

void VirtualControllerWebRoad::beginRebinding() {
  bindingID = link.newID();
  if (bridge_) clearCallbacks(*bridge_);
}

void VirtualControllerWebRoad::rebind(nembra::WebControllerInputBridge* bridge, bool awaitFrame) {
  if (nembra::WebControllerInputBridge* old = bridge_) {
    // With beginRebinding done first, the old bridge has no callbacks left, so this release
    // doesn't come back through handleRelease.
    old->releaseAll("tab-changed");
    old->setActive(false);
  }
  forgetBridge();
  bridge_ = bridge;
  // A bridge that goes away by itself clears the raw pointer, so later calls find null instead of
  // a dead object.
  if (bridge_) bridgeGoing = bridge_->going.connect([this] { forgetBridge(); });
  pendingSessionID_.reset();
  status_ = bridge_ ? std::optional(bridge_->status()) : std::nullopt;
  awaitingInitialFrame_ = awaitFrame;
  awaitedPreviousFrameID.reset();
}

void VirtualControllerWebRoad::forgetBridge() {
  bridgeGoing.reset();
  bridge_ = nullptr;
}

void VirtualControllerWebRoad::connect(bool active) {
  if (!bridge_) return;
  nembra::WebControllerInputBridge* bound = bridge_;
  // Copied so the callbacks keep the id of this call: the same bridge bound again has an equal
  // pointer but a new id.
  const foundation::UUID binding = bindingID;
  // Each callback acts only for the binding it was installed for.
  const auto current = [this, bound, binding] { return bridge_ == bound && bindingID == binding; };
  bound->onStatusChange = [this, current](const nembra::WebControllerInputStatus& status) {
    if (current()) handleStatus(status);
  };
  bound->onRelease = [this, current](const std::string& code) {
    if (current()) handleRelease(code);
  };
  bound->onReady = [this, current] {
    if (current()) handleReady();
  };
  // Activated once the callbacks are in place, so a status reported during the call isn't missed.
  bridge_->setActive(active);
  link.beginSessionIfPossible();
}

void VirtualControllerWebRoad::clearCallbacks(nembra::WebControllerInputBridge& bridge) {
  bridge.onStatusChange = nullptr;
  bridge.onRelease = nullptr;
  bridge.onReady = nullptr;
}

void VirtualControllerWebRoad::setActive(bool active) {
  if (bridge_) bridge_->setActive(active);
}

void VirtualControllerWebRoad::reactivate(bool active) {
  if (!bridge_) return;
  bridge_->refreshCurrentDocumentRegistration();
  bridge_->setActive(active);
}

void VirtualControllerWebRoad::expectInitialFrame() {
  awaitingInitialFrame_ = true;
  awaitedPreviousFrameID.reset();
}

void VirtualControllerWebRoad::dropPendingSession() {
  pendingSessionID_.reset();
  awaitingInitialFrame_ = false;
}

void VirtualControllerWebRoad::releaseAll(std::string_view code) {
  if (bridge_) bridge_->releaseAll(code);
}

// ---- sessions --------------------------------------------------------------

void VirtualControllerWebRoad::beginSession() {
  if (!link.sessionMayBegin()) return;
  if (!bridge_ || !bridge_->canBeginSession()) return;
  if (pendingSessionID_ || link.engine().sessionID()) return;
  awaitingInitialFrame_ = false;
  awaitedPreviousFrameID.reset();
  const auto id = link.newID();
  // Set before the bridge is asked, so a status arriving during the call can already match it; a
  // refusal clears it again.
  pendingSessionID_ = id;
  const auto& state = link.state();
  if (!bridge_->beginSession(id, state.expandedControlsEnabled && state.legacyKeyCodeEnabled))
    pendingSessionID_.reset();
  link.refreshStatus();
  link.publish();
}

void VirtualControllerWebRoad::handleStatus(const nembra::WebControllerInputStatus& status) {
  auto& state = link.state();
  status_ = status;
  // The check that an id is there matters because two empty optionals compare equal: a ready
  // status without a session would otherwise pass as a confirmation.
  const bool confirmsPending = status.isReady() && status.sessionID && status.sessionID == pendingSessionID_;
  if (confirmsPending && link.sessionMayBegin() && !state.resetting) {
    link.beginEngineSessionQuietly(status.sessionID);
    pendingSessionID_.reset();
    state.configuration.sessionID = status.sessionID->uuidString();
    state.configuration.isEnabled = true;
    state.lastInputError.reset();
  } else if (!status.isReady()) {
    state.configuration.isEnabled = false;
    state.configuration.sessionID = unboundSessionID;
    if (status.state == nembra::WebControllerInputStatus::State::failed)
      state.lastInputError = status.failureMessage.value_or("bridge-failed");
  }
  link.refreshStatus();
  // After a navigation away from frame A, a status still naming A is passed over and the first one
  // naming B begins a session. With no earlier frame noted, any frame id counts as new.
  if (awaitingInitialFrame_ && status.frameID && status.frameID != awaitedPreviousFrameID &&
      status.state != nembra::WebControllerInputStatus::State::failed)
    link.beginSessionIfPossible();
  link.publish();
}

void VirtualControllerWebRoad::handleRelease(const std::string& code) {
  auto& state = link.state();
  link.resetInput(controllerReleaseReason(code));
  pendingSessionID_.reset();
  state.configuration.isEnabled = false;
  state.configuration.sessionID = unboundSessionID;
  if (code == "navigation" || code == "document-changed" || code == "content-terminated") {
    state.legacyKeyCodeEnabled = false;
    awaitingInitialFrame_ = state.configuration.isVisible;
    awaitedPreviousFrameID = bridge_ ? bridge_->status().frameID : std::nullopt;
  } else if (code != "reactivated-neutral") {
    // Other releases end the wait for a frame, except reactivated-neutral, which leaves it as it
    // was.
    awaitingInitialFrame_ = false;
  }
  link.refreshStatus();
  link.publish();
}

void VirtualControllerWebRoad::handleReady() {
  link.state().lastInputError.reset();
  link.beginSessionIfPossible();
  link.refreshStatus();
  link.publish();
}

// Needs a bound bridge. The batch goes over in one call, in its given order.
void VirtualControllerWebRoad::send(const std::vector<ControllerKeyTransition>& batch) {
  std::vector<nembra::WebControllerKeyEvent> events;
  events.reserve(batch.size());
  for (const auto& transition : batch)
    events.push_back({transition.sessionID, transition.sequence, transition.code, transition.key, transition.location,
                      transition.kind == ControllerKeyTransition::Kind::down, transition.modifiers.rawValue});
  bridge_->send(events);
}

// ---- turbo -----------------------------------------------------------------

void VirtualControllerWebRoad::startTurbo(const std::string& sourceID, const ControllerBinding& binding, double rate) {
  // A second start for the same source keeps the running timer with its first binding and rate.
  if (turboTasks.contains(sourceID)) return;
  // Held through a shared pointer because the step is a std::function, which can be copied; copies
  // must flip the same flag.
  struct Task {
    std::optional<foundation::UUID> sessionID;
    ControllerBinding binding;
    // The press is taken as already done, so the first step releases.
    bool pressed = true;
  };
  auto& engine = link.engine();
  auto task = std::make_shared<Task>(Task{engine.sessionID(), binding, true});
  // The timer belongs to the road, so its steps never outlive it.
  turboTasks[sourceID] = turboScheduler->repeat(turboInterval(rate), [this, &engine, sourceID, task] {
    // A timer left from an ended session must not press keys in the next one.
    if (!link.canSendInput() || engine.sessionID() != task->sessionID) {
      turboTasks.erase(sourceID);
      return false;
    }
    if (task->pressed) {
      engine.release(sourceID);
    } else if (auto pressed = engine.press(sourceID, task->binding); !pressed) {
      turboTasks.erase(sourceID);
      link.reportInputError(pressed.error());
      return false;
    }
    task->pressed = !task->pressed;
    return true;
  });
}

// Only cancels the timer; a key its last step left down is not released here.
void VirtualControllerWebRoad::stopTurbo(std::string_view sourceID) {
  if (const auto task = turboTasks.find(sourceID); task != turboTasks.end()) turboTasks.erase(task);
}
