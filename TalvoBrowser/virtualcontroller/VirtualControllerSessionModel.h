#pragma once
// The state behind one on-screen controller: its input engine, the profile it
// plays with and the configuration the overlay draws, and when input may flow.
// This edition carries the native road only: key transitions go to a receiver
// the emulator hands over (attachNative); a browser-scope model sends nothing.
// Main thread only.
#include <sigc++/signal.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "controller/ControllerInputEngine.h"
#include "controller/ControllerProfile.h"
#include "controller/ControllerProfileStore.h"
#include "foundation/UUID.h"
#include "virtualcontroller/VirtualControllerOverlayTypes.h"

namespace runtime {
class UserDefaults;
}

class VirtualControllerSessionModel final {
public:
  using NativeReceiver = std::function<void(const std::vector<ControllerKeyTransition>&)>;

  // The selected profile's id per scope: this key, then "." and the scope's raw value.
  static constexpr std::string_view selectedProfileKeyBase = "talvo.virtualController.selectedProfileID.v1";
  static constexpr std::size_t maximumNativeTurboSources = 32;
  // A turbo step longer than this is a stall, not play time, and is skipped.
  static constexpr double maximumTurboStep = 1.0;

  // One held turbo control on the native road.
  struct NativeTurboGroup {
    foundation::UUID sessionID;
    ControllerBinding binding;
    double rate = 0;
    std::set<std::string> sources;
    bool pressed = true;
    double phaseProgress = 0;
  };

  VirtualControllerSessionModel(ControllerProfileStore& profileStore, runtime::UserDefaults& selectionDefaults);
  VirtualControllerSessionModel(const VirtualControllerSessionModel&) = delete;
  VirtualControllerSessionModel& operator=(const VirtualControllerSessionModel&) = delete;

  const VirtualControllerOverlayConfiguration& configuration() const { return configuration_; }
  const ControllerProfile& profile() const { return profile_; }
  // Codes the engine holds down, sorted.
  const std::vector<std::string>& heldCodes() const { return heldCodes_; }
  const std::optional<std::string>& lastInputError() const { return lastInputError_; }
  const std::optional<std::string>& profileError() const { return profileError_; }
  bool expandedControlsEnabled() const { return expandedControlsEnabled_; }
  ControllerProfileScope profileScope() const { return profileScope_; }
  bool appIsActive() const { return appIsActive_; }
  const std::map<std::string, NativeTurboGroup>& nativeTurboGroups() const { return nativeTurboGroups_; }

  // Bound to an emulator console (scope not browser, receiver set).
  bool usesConsoleKeys() const;
  // Directions, then the scope's action buttons, as console keys.
  std::vector<ControllerKey> availableConsoleKeys() const;
  bool isEditingLayout() const { return configuration_.mode == VirtualControllerOverlayConfiguration::Mode::editing; }
  bool canSendInput() const;
  std::string selectedProfileKey() const;
  static std::string keyLabel(const ControllerKey& key);

  void setLanguageTag(std::string_view tag);
  // For an emulator scope: hides, adopts the scope, the receiver and the
  // scope's selected profile, and begins a session when shown. Browser: nothing.
  void attachNative(ControllerProfileScope scope, NativeReceiver receive);
  void setAppActive(bool active);
  void show();
  void hide();
  // Releases every held key (the receiver gets the key-ups) and ends the session.
  void releaseAll(ControllerReleaseReason reason, std::string_view code);
  void beginSessionIfPossible();
  // One frame's play time in seconds for the turbo buttons held on the native road.
  void advanceNativeTurbo(double elapsed);
  std::expected<void, ControllerInputError> pressNativeTurbo(std::string_view controlID, std::string_view sourceID,
                                                             const ControllerBinding& binding, double rate);
  void handle(const VirtualControllerOverlayEvent& event);

  // Any published value changed.
  sigc::signal<void()>& signalChanged() { return changed; }

private:
  void handleTransitions(const std::vector<ControllerKeyTransition>& batch);
  void resetInput(ControllerReleaseReason reason);
  void stopTurbo(std::string_view sourceID);
  void stopAllTurbo();
  void reportInputError(const ControllerInputError& error);
  void refreshStatus();
  void loadNormalProfilesIfNeeded();
  ControllerProfile preferredProfile() const;
  void applyProfile(ControllerProfile profile);
  void syncConfigurationFromProfile();
  void setExpandedControlsEnabled(bool enabled);
  void pressButton(const VirtualControllerOverlayEvent::ButtonChanged& event);
  void moveStick(const VirtualControllerOverlayEvent::JoystickChanged& event);
  void publish() { changed.emit(); }

  ControllerProfileStore& profileStore;
  runtime::UserDefaults& selectionDefaults;
  ControllerInputEngine engine;

  VirtualControllerOverlayConfiguration configuration_;
  ControllerProfile profile_;
  std::vector<std::string> heldCodes_;
  std::optional<std::string> lastInputError_;
  std::optional<std::string> profileError_;
  bool expandedControlsEnabled_ = false;
  ControllerProfileScope profileScope_ = ControllerProfileScope::browser;
  NativeReceiver nativeReceive;
  std::optional<foundation::UUID> normalSelectedProfileID;
  bool normalProfilesLoaded = false;
  bool appIsActive_ = true;
  bool resetting = false;
  std::map<std::string, NativeTurboGroup> nativeTurboGroups_;
  std::map<std::string, std::string, std::less<>> nativeTurboSourceControls;
  sigc::signal<void()> changed;
};
