#pragma once
// The road to an emulator: console transitions go to the receiver it handed
// over, sessions begin without a handshake, and turbo advances with the
// emulated frames. Owned by the session model.
#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "controller/ControllerInputEngine.h"
#include "controller/ControllerProfile.h"
#include "foundation/UUID.h"

class VirtualControllerSessionLink;
class VirtualControllerSessionModel;

class VirtualControllerNativeRoad {
public:
  using Receiver = std::function<void(const std::vector<ControllerKeyTransition>&)>;

  static constexpr std::size_t maximumTurboSources = 32;
  // A turbo step longer than this is a stall, not play time, and is skipped.
  static constexpr double maximumTurboStep = 1.0;

  // One held turbo control.
  struct TurboGroup {
    foundation::UUID sessionID;
    ControllerBinding binding;
    double rate = 0;
    std::set<std::string> sources;
    bool pressed = true;
    double phaseProgress = 0;
  };

  VirtualControllerNativeRoad(VirtualControllerSessionModel& session, VirtualControllerSessionLink& link);
  VirtualControllerNativeRoad(const VirtualControllerNativeRoad&) = delete;
  VirtualControllerNativeRoad& operator=(const VirtualControllerNativeRoad&) = delete;

  // For an emulator scope: hides, adopts the scope, the receiver and the
  // scope's selected profile, and begins a session when shown. Browser: nothing.
  void attach(ControllerProfileScope scope, Receiver receive);
  // Back to the web road: the receiver goes.
  void detach() { receive = nullptr; }
  bool isAttached() const { return static_cast<bool>(receive); }
  void deliver(const std::vector<ControllerKeyTransition>& batch) { receive(batch); }
  void beginSession();

  // Directions, then the scope's action buttons, as console keys.
  std::vector<ControllerKey> consoleKeyChoices() const;
  const std::map<std::string, TurboGroup>& turboGroups() const { return turboGroups_; }
  // One frame's play time in seconds for the turbo buttons held.
  void advanceTurbo(double elapsed);
  std::expected<void, ControllerInputError> pressTurbo(std::string_view controlID, std::string_view sourceID,
                                                       const ControllerBinding& binding, double rate);
  void stopTurbo(std::string_view sourceID);
  void stopAllTurbo();

private:
  VirtualControllerSessionModel& session;
  VirtualControllerSessionLink& link;
  Receiver receive;
  std::map<std::string, TurboGroup> turboGroups_;
  std::map<std::string, std::string, std::less<>> turboSourceControls;
};
