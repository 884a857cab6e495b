#pragma once
// The state behind one on-screen controller: its input engine, the profile it
// plays with and the configuration the overlay draws, and when input may flow.
// Input leaves by one of two roads: to the selected web page through its
// controller input bridge (attach), or to an emulator through a receiver it
// hands over (nativeRoad().attach). The model owns its parts: the two roads,
// layout editing, profile editing and the opacity; each reaches the shared
// state through the link the model gives it. Main thread only.
#include <sigc++/signal.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/ControllerInputEngine.h"
#include "controller/ControllerProfile.h"
#include "controller/ControllerProfileStore.h"
#include "foundation/URL.h"
#include "foundation/UUID.h"
#include "nembra/WebControllerInputBridge.h"
#include "virtualcontroller/VirtualControllerLayoutEditing.h"
#include "virtualcontroller/VirtualControllerNativeRoad.h"
#include "virtualcontroller/VirtualControllerOpacityEditing.h"
#include "virtualcontroller/VirtualControllerOverlayTypes.h"
#include "virtualcontroller/VirtualControllerProfileEditing.h"
#include "virtualcontroller/VirtualControllerSessionLink.h"
#include "virtualcontroller/VirtualControllerSessionState.h"
#include "virtualcontroller/VirtualControllerTurboScheduler.h"
#include "virtualcontroller/VirtualControllerWebRoad.h"

namespace runtime {
class UserDefaults;
}

class VirtualControllerSessionModel final : private VirtualControllerSessionLink {
public:
  // What tests replace: the web road's turbo timers and the source of new ids.
  struct Dependencies {
    std::shared_ptr<VirtualControllerTurboScheduler> turboScheduler;
    std::function<foundation::UUID()> newID;
  };

  // The selected profile's id per scope: this key, then "." and the scope's raw value.
  static constexpr std::string_view selectedProfileKeyBase = "talvo.virtualController.selectedProfileID.v1";
  static constexpr std::size_t maximumPageIDCharacters = 128;
  // The basic controls: one "J" button and the upward half of a WASD stick.
  static constexpr std::string_view basicButtonID = "j";
  static constexpr ControllerJoystickParameters basicJoystickParameters{0.18, 0.03, 6};

  VirtualControllerSessionModel(ControllerProfileStore& profileStore, runtime::UserDefaults& selectionDefaults,
                                Dependencies dependencies = {});
  ~VirtualControllerSessionModel();
  VirtualControllerSessionModel(const VirtualControllerSessionModel&) = delete;
  VirtualControllerSessionModel& operator=(const VirtualControllerSessionModel&) = delete;

  // Published values.
  const VirtualControllerOverlayConfiguration& configuration() const { return state_.configuration; }
  const std::vector<std::string>& heldCodes() const { return state_.heldCodes; }
  const std::optional<std::string>& lastInputError() const { return state_.lastInputError; }
  bool expandedControlsEnabled() const { return state_.expandedControlsEnabled; }
  const ControllerProfile& profile() const { return state_.profile; }
  const std::vector<ControllerProfile>& availableProfiles() const { return state_.availableProfiles; }
  const std::optional<std::string>& profileError() const { return state_.profileError; }
  const std::optional<std::string>& mappingControlID() const { return state_.mappingControlID; }
  bool legacyKeyCodeEnabled() const { return state_.legacyKeyCodeEnabled; }
  const std::optional<VirtualControllerSettingsPage>& settingsPage() const { return state_.settingsPage; }
  // Any published value changed, the parts' included.
  sigc::signal<void()>& signalChanged() { return changed; }

  // The page and the window.
  const std::optional<ControllerMatchRule>& pageMatchContext() const { return state_.pageMatchContext; }
  ControllerProfileScope profileScope() const { return state_.profileScope; }
  bool appIsActive() const { return state_.appIsActive; }
  bool isPrivate() const { return state_.isPrivate; }
  const std::optional<std::string>& selectedPageID() const { return state_.selectedPageID; }
  bool isEditing() const { return state_.isEditing(); }
  // Bound to an emulator console (scope not browser, receiver set).
  bool isNativeMode() const;
  bool canSendInput() const override;
  std::string selectedProfileKey() const;

  void setAppActive(bool active);
  void hide();
  void show();
  void setLanguageTag(std::string_view tag);
  void attach(nembra::WebControllerInputBridge* bridge, std::optional<std::string> pageID, bool isPrivate,
              const std::optional<foundation::URL>& url);
  void setExpandedControlsEnabled(bool enabled);
  void applyMatchingProfile(const std::optional<foundation::URL>& url);
  void discardPrivateProfiles();
  void setSettingsPage(std::optional<VirtualControllerSettingsPage> page);
  void closeSettings();

  // Sessions and what the overlay reports.
  void releaseAll(ControllerReleaseReason reason, std::string_view code) override;
  void beginSessionIfPossible() override;
  void handle(const VirtualControllerOverlayEvent& event);

  // The parts.
  VirtualControllerWebRoad& webRoad() { return webRoad_; }
  VirtualControllerNativeRoad& nativeRoad() { return nativeRoad_; }
  VirtualControllerLayoutEditing& layoutEditing() { return layoutEditing_; }
  VirtualControllerProfileEditing& profileEditing() { return profileEditing_; }
  VirtualControllerOpacityEditing& opacityEditing() { return opacityEditing_; }

private:
  // The link the parts reach the model through.
  VirtualControllerSessionState& state() override { return state_; }
  ControllerInputEngine& engine() override { return engine_; }
  ControllerProfileStore& profileStore() override { return profileStore_; }
  foundation::UUID newID() override { return newID_(); }
  void publish() override { changed.emit(); }
  void refreshStatus() override;
  bool sessionMayBegin() const override;
  void resetInput(ControllerReleaseReason reason) override;
  void reportInputError(const ControllerInputError& error) override;
  void beginEngineSessionQuietly(const std::optional<foundation::UUID>& id) override;
  void applyProfile(ControllerProfile profile) override;
  void applyPreferredProfile() override;
  void refreshAvailableProfiles() override;
  void reportProfileError(const ControllerProfileStoreFailure& failure) override;
  void syncConfigurationFromProfile() override;
  void rememberSelectedProfile(const foundation::UUID& id) override;
  void loadNormalProfilesIfNeeded() override;
  void reloadStoredSelection() override;

  void handleTransitions(const std::vector<ControllerKeyTransition>& batch);
  void pressButton(const VirtualControllerOverlayEvent::ButtonChanged& event);
  void moveStick(const VirtualControllerOverlayEvent::JoystickChanged& event);
  void stopTurbo(std::string_view sourceID);
  void stopAllTurbo();
  ControllerProfile preferredProfile() const;
  void showBasicControls();
  std::optional<ControllerMatchRule> matchContext(const std::optional<foundation::URL>& url) const;
  std::optional<foundation::UUID> storedSelection() const;

  ControllerProfileStore& profileStore_;
  runtime::UserDefaults& selectionDefaults;
  std::function<foundation::UUID()> newID_;
  ControllerInputEngine engine_;
  VirtualControllerSessionState state_;
  bool normalProfilesLoaded = false;
  std::optional<foundation::UUID> normalSelectedProfileID;
  std::optional<foundation::UUID> privateSelectedProfileID;
  bool suppressTransitions = false;
  sigc::signal<void()> changed;
  // Made after the state they reach through the link, so they go first.
  VirtualControllerWebRoad webRoad_;
  VirtualControllerNativeRoad nativeRoad_;
  VirtualControllerLayoutEditing layoutEditing_;
  VirtualControllerOpacityEditing opacityEditing_;
  VirtualControllerProfileEditing profileEditing_;
};
