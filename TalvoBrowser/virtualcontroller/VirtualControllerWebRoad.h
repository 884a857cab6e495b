#pragma once
// The road to the selected web page: the page's controller input bridge, the
// binding the session model holds to it (callbacks that act only for the
// binding they were installed for), the handshake that begins each session,
// the key events sent over it and the turbo timers. Owned by the session model.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/ControllerInputEngine.h"
#include "foundation/UUID.h"
#include "nembra/WebControllerInputBridge.h"
#include "runtime/ScopedConnection.h"
#include "virtualcontroller/VirtualControllerTurboScheduler.h"

class VirtualControllerSessionLink;

class VirtualControllerWebRoad {
public:
  VirtualControllerWebRoad(VirtualControllerSessionLink& link,
                           std::shared_ptr<VirtualControllerTurboScheduler> turboScheduler);
  ~VirtualControllerWebRoad();
  VirtualControllerWebRoad(const VirtualControllerWebRoad&) = delete;
  VirtualControllerWebRoad& operator=(const VirtualControllerWebRoad&) = delete;

  nembra::WebControllerInputBridge* bridge() const { return bridge_; }
  const std::optional<nembra::WebControllerInputStatus>& status() const { return status_; }
  const std::optional<foundation::UUID>& pendingSessionID() const { return pendingSessionID_; }
  // Shown and waiting for the page's first frame to register before a session begins.
  bool awaitingInitialFrame() const { return awaitingInitialFrame_; }
  std::size_t turboTaskCount() const { return turboTasks.size(); }
  bool isReady() const { return bridge_ && bridge_->status().isReady(); }

  // A new binding: callbacks installed for the earlier one stop acting.
  void beginRebinding();
  // Lets the earlier bridge go (its keys released, inactive) and takes this
  // one; the session model resets its own state in between.
  void rebind(nembra::WebControllerInputBridge* bridge, bool awaitFrame);
  // Installs the binding's callbacks and activates the bridge.
  void connect(bool active);
  void setActive(bool active);
  // Shown again: the page registers its document afresh.
  void reactivate(bool active);
  void expectInitialFrame();
  // Forgets a handshake under way and stops waiting for a frame.
  void dropPendingSession();
  void stopAwaitingFrame() { awaitingInitialFrame_ = false; }
  void forgetStatus() { status_.reset(); }
  // Tells the page to let its keys go.
  void releaseAll(std::string_view code);

  void beginSession();
  void send(const std::vector<ControllerKeyTransition>& batch);
  void startTurbo(const std::string& sourceID, const ControllerBinding& binding, double rate);
  void stopTurbo(std::string_view sourceID);
  void stopAllTurbo() { turboTasks.clear(); }

private:
  void handleStatus(const nembra::WebControllerInputStatus& status);
  void handleRelease(const std::string& code);
  void handleReady();
  static void clearCallbacks(nembra::WebControllerInputBridge& bridge);
  void forgetBridge();

  VirtualControllerSessionLink& link;
  std::shared_ptr<VirtualControllerTurboScheduler> turboScheduler;
  nembra::WebControllerInputBridge* bridge_ = nullptr;
  foundation::UUID bindingID;
  std::optional<nembra::WebControllerInputStatus> status_;
  std::optional<foundation::UUID> pendingSessionID_;
  bool awaitingInitialFrame_ = false;
  std::optional<std::string> awaitedPreviousFrameID;
  std::map<std::string, std::unique_ptr<VirtualControllerTurboTimer>, std::less<>> turboTasks;
  runtime::ScopedConnection bridgeGoing;
};
