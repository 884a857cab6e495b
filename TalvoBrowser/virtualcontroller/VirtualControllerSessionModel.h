#pragma once
// The state behind one on-screen controller: its input engine, the profile it
// plays with and the configuration the overlay draws, and when input may flow.
// Input leaves by one of two roads: to the selected web page through its
// controller input bridge (attach), or to an emulator through a receiver it
// hands over (attachNative). Main thread only.
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "controller/ControllerInputEngine.h"
#include "controller/ControllerProfile.h"
#include "controller/ControllerProfileStore.h"
#include "foundation/URL.h"
#include "foundation/UUID.h"
#include "nembra/WebControllerInputBridge.h"
#include "virtualcontroller/VirtualControllerOverlayTypes.h"
#include "virtualcontroller/VirtualControllerTurboScheduler.h"

namespace runtime {
class UserDefaults;
}

enum class VirtualControllerSettingsPage { mappings, profiles };
std::string_view toRaw(VirtualControllerSettingsPage page);

enum class VirtualControllerJoystickDirection { up, down, left, right };
std::string_view toRaw(VirtualControllerJoystickDirection direction);

// The release reason a code stands for ("navigation" → navigation, ...);
// codes without a row of their own stand for touchCancelled.
ControllerReleaseReason controllerReleaseReason(std::string_view code);

class VirtualControllerSessionModel final {
public:
  using NativeReceiver = std::function<void(const std::vector<ControllerKeyTransition>&)>;

  // What tests replace: the web road's turbo timers and the source of new ids.
  struct Dependencies {
    std::shared_ptr<VirtualControllerTurboScheduler> turboScheduler;
    std::function<foundation::UUID()> newID;
  };

  // The selected profile's id per scope: this key, then "." and the scope's raw value.
  static constexpr std::string_view selectedProfileKeyBase = "talvo.virtualController.selectedProfileID.v1";
  static constexpr std::string_view unboundSessionID = "unbound";
  static constexpr std::size_t maximumNativeTurboSources = 32;
  static constexpr std::size_t maximumPageIDCharacters = 128;
  // At most this many profiles per mode remember an unsaved opacity.
  static constexpr std::size_t maximumPendingOpacities = 32;
  static constexpr double defaultOpacity = 0.55;
  static constexpr double maximumViewportSide = 16384;
  // A turbo step longer than this is a stall, not play time, and is skipped.
  static constexpr double maximumTurboStep = 1.0;
  // The basic controls: one "J" button and the upward half of a WASD stick.
  static constexpr std::string_view basicButtonID = "j";
  static constexpr std::string_view joystickControlID = "joystick";
  static constexpr ControllerJoystickParameters basicJoystickParameters{0.18, 0.03, 6};

  struct LayoutViewport {
    double width = 0;
    double height = 0;
    bool operator==(const LayoutViewport&) const = default;
  };

  // A point in the control area, in points from its top left corner.
  struct LayoutPoint {
    double x = 0;
    double y = 0;
  };

  // Where a new action button goes in each orientation.
  struct NewButtonPlacements {
    ControllerPlacement portrait;
    ControllerPlacement landscape;
  };

  // The search for a free place: gap to every other control, the squared-point
  // tolerance of the gap test, candidates per ring and rings tried.
  static constexpr double placementGap = 6;
  static constexpr double placementTolerance = 0.000001;
  static constexpr int ringDirections = 64;
  static constexpr int maximumRings = 8;
  static constexpr double fallbackButtonDiameter = 56;
  static constexpr double emulatorButtonDiameter = 62;
  static constexpr std::string_view referenceButtonID = "key-j";
  static constexpr std::string_view newButtonIDPrefix = "action-";
  static constexpr std::string_view defaultActionButtonName = "J";

  struct OpacitySheetSnapshot {
    foundation::UUID profileID;
    double opacity = defaultOpacity;
    bool needsSaving = false;
    std::optional<double> pendingOpacity;
    std::optional<std::string> profileError;
  };

  // One held turbo control on the native road.
  struct NativeTurboGroup {
    foundation::UUID sessionID;
    ControllerBinding binding;
    double rate = 0;
    std::set<std::string> sources;
    bool pressed = true;
    double phaseProgress = 0;
  };

  VirtualControllerSessionModel(ControllerProfileStore& profileStore, runtime::UserDefaults& selectionDefaults,
                                Dependencies dependencies = {});
  ~VirtualControllerSessionModel();
  VirtualControllerSessionModel(const VirtualControllerSessionModel&) = delete;
  VirtualControllerSessionModel& operator=(const VirtualControllerSessionModel&) = delete;

  // Published values.
  const VirtualControllerOverlayConfiguration& configuration() const { return configuration_; }
  const std::optional<nembra::WebControllerInputStatus>& bridgeStatus() const { return bridgeStatus_; }
  // Codes the engine holds down, sorted.
  const std::vector<std::string>& heldCodes() const { return heldCodes_; }
  const std::optional<std::string>& lastInputError() const { return lastInputError_; }
  bool showsOpacitySheet() const { return showsOpacitySheet_; }
  bool expandedControlsEnabled() const { return expandedControlsEnabled_; }
  const ControllerProfile& profile() const { return profile_; }
  const std::vector<ControllerProfile>& availableProfiles() const { return availableProfiles_; }
  const std::optional<std::string>& profileError() const { return profileError_; }
  const std::optional<std::string>& mappingControlID() const { return mappingControlID_; }
  bool legacyKeyCodeEnabled() const { return legacyKeyCodeEnabled_; }
  const std::optional<VirtualControllerSettingsPage>& settingsPage() const { return settingsPage_; }
  // Any published value changed.
  sigc::signal<void()>& signalChanged() { return changed; }

  // Other state, read-only.
  const std::optional<ControllerProfile>& editSnapshot() const { return editSnapshot_; }
  bool editingContextChanged() const { return editingContextChanged_; }
  bool layoutSaveFailed() const { return layoutSaveFailed_; }
  const std::optional<ControllerMatchRule>& pageMatchContext() const { return pageMatchContext_; }
  ControllerProfileScope profileScope() const { return profileScope_; }
  bool appIsActive() const { return appIsActive_; }
  bool isPrivate() const { return isPrivate_; }
  const std::optional<std::string>& selectedPageID() const { return selectedPageID_; }
  const std::optional<foundation::UUID>& pendingSessionID() const { return pendingSessionID_; }
  const std::optional<foundation::UUID>& engineSessionID() const { return engine.sessionID(); }
  bool awaitingInitialFrame() const { return awaitingInitialFrame_; }
  nembra::WebControllerInputBridge* bridge() const { return bridge_; }
  const std::optional<LayoutViewport>& portraitViewport() const { return portraitViewport_; }
  const std::optional<LayoutViewport>& landscapeViewport() const { return landscapeViewport_; }
  const std::map<std::string, NativeTurboGroup>& nativeTurboGroups() const { return nativeTurboGroups_; }
  std::size_t webTurboTaskCount() const { return turboTasks.size(); }
  ControllerDirectionMode directionMode() const { return profile_.directionMode; }
  ControllerButtonOrientation buttonOrientation() const { return profile_.buttonOrientation; }

  bool isEditing() const { return configuration_.mode == VirtualControllerOverlayConfiguration::Mode::editing; }
  // Bound to an emulator console (scope not browser, receiver set).
  bool isNativeMode() const;
  // Directions, then the scope's action buttons, as console keys.
  std::vector<ControllerKey> consoleKeyChoices() const;
  bool canSendInput() const;
  std::string selectedProfileKey() const;
  // The short text of a key in lists and summaries ("W", "Ctrl", "Esc", "↑").
  static std::string keyDisplayName(const ControllerKey& key);

  // Window and page.
  void setAppActive(bool active);
  void hide();
  void show();
  void setLanguageTag(std::string_view tag);
  void attach(nembra::WebControllerInputBridge* bridge, std::optional<std::string> pageID, bool isPrivate,
              const std::optional<foundation::URL>& url);
  // For an emulator scope: hides, adopts the scope, the receiver and the
  // scope's selected profile, and begins a session when shown. Browser: nothing.
  void attachNative(ControllerProfileScope scope, NativeReceiver receive);
  void setExpandedControlsEnabled(bool enabled);
  void applyMatchingProfile(const std::optional<foundation::URL>& url);
  void discardPrivateProfiles();

  // Sheets.
  void setShowsOpacitySheet(bool shows);
  void setSettingsPage(std::optional<VirtualControllerSettingsPage> page);
  void closeSettings();
  void setOpacity(double value);
  void cancelOpacitySheet();
  bool finishOpacitySheet();
  void opacitySheetDismissed();
  bool hasUnsavedOpacityChange() const;

  // Sessions.
  void releaseAll(ControllerReleaseReason reason, std::string_view code);
  void beginSessionIfPossible();
  void handle(const VirtualControllerOverlayEvent& event);

  // Native road.
  // One frame's play time in seconds for the turbo buttons held on the native road.
  void advanceNativeTurbo(double elapsed);
  std::expected<void, ControllerInputError> pressNativeTurbo(std::string_view controlID, std::string_view sourceID,
                                                             const ControllerBinding& binding, double rate);

  // Layout editing and the profile edits the overlay asks for.
  void beginLayoutEdit();
  void applyLayoutChange(VirtualControllerOverlayOrientation orientation, const VirtualControllerOverlayLayout& layout);
  void saveLayoutEdit();
  void cancelLayoutEditing();
  void requestMapping(const std::optional<std::string>& controlID);
  void showProfiles();
  bool setDirectionMode(ControllerDirectionMode mode);
  void setButtonOrientation(ControllerButtonOrientation orientation);
  bool resetProfileLayout();
  void setLegacyKeyCodeEnabled(bool enabled);
  void storeViewport(VirtualControllerOverlayOrientation orientation, double width, double height);
  LayoutViewport layoutViewport(ControllerOrientation orientation) const;
  static void restoreDefaultLayouts(ControllerProfile& profile);
  static ControllerLayout defaultLayout(ControllerOrientation orientation, const ControllerProfile& profile,
                                        const std::vector<std::string>& buttonIDs);

  // Profile editing. A refusal sets profileError and, where there is a result, gives false.
  bool canCreateProfile() const;
  bool canDeleteProfile() const;
  bool canMatchCurrentPage() const { return pageMatchContext_.has_value(); }
  std::size_t buttonCount() const { return profile_.buttons.size(); }
  // "expanded-controls-disabled", "button-capacity" or none.
  std::optional<std::string> addButtonUnavailableReason() const;
  const ControllerBinding& directionBinding(VirtualControllerJoystickDirection direction) const;
  void createProfile(std::string_view name);
  void renameProfile(std::string_view name);
  void selectProfile(const foundation::UUID& id);
  void deleteProfile();
  void matchCurrentPage(bool includingPath);
  bool removeSiteMatch();
  bool setDeadzone(double deadzone);
  bool setDirectionBinding(const ControllerBinding& binding, VirtualControllerJoystickDirection direction);
  void applyDirectionPreset(bool arrowKeys);

  // Button editing.
  bool addButton(std::string_view displayName, const ControllerBinding& binding);
  bool renameButton(std::string_view id, std::string_view name);
  bool setButtonBinding(const ControllerBinding& binding, std::string_view buttonID);
  bool setTurbo(std::string_view buttonID, bool enabled, std::optional<double> rate);
  bool removeButton(std::string_view id);
  bool insertButton(std::string_view id, std::string_view displayName, const ControllerBinding& binding);

  // New button placement: plain computations on one layout and its area.
  bool canPlaceBeside(std::string_view anchorID) const;
  // Puts the ids of existing buttons in the order a new button tries them as
  // neighbours (tests fix it); a uniform shuffle by default.
  void setAnchorShuffle(std::function<void(std::vector<std::string>&)> shuffle);
  // None in the browser scope (the neighbour's size is taken), 62 points for consoles.
  std::optional<double> newButtonDiameter() const;
  // Both orientations' places for a new button, or none when either has no room.
  std::optional<NewButtonPlacements> newButtonPlacements() const;
  static std::optional<ControllerPlacement> placementBeside(std::string_view anchorID, const ControllerLayout& layout,
                                                            LayoutViewport viewport, std::optional<double> diameter);
  static std::optional<ControllerPlacement> newButtonPlacement(const ControllerLayout& layout,
                                                               ControllerOrientation orientation,
                                                               const std::optional<std::string>& anchorID,
                                                               LayoutViewport viewport, std::optional<double> diameter);
  static std::optional<ControllerPlacement> ringPlacement(LayoutPoint center, double distance,
                                                          const ControllerLayout& layout, LayoutViewport viewport,
                                                          double diameter);
  static std::optional<ControllerPlacement> freePlacement(LayoutPoint point, const ControllerLayout& layout,
                                                          LayoutViewport viewport, double diameter);

private:
  // Web road.
  void handleBridgeStatus(const nembra::WebControllerInputStatus& status);
  void handleBridgeRelease(const std::string& code);
  void handleBridgeReady();
  void installBridgeCallbacks();
  void clearBridgeCallbacks(nembra::WebControllerInputBridge& bridge);
  void forgetBridge();
  void beginWebSession();
  void beginNativeSession();
  void handleTransitions(const std::vector<ControllerKeyTransition>& batch);
  void resetInput(ControllerReleaseReason reason);
  void startTurbo(const std::string& sourceID, const ControllerBinding& binding, double rate);
  bool turboStep(const std::string& sourceID);
  void stopTurbo(std::string_view sourceID);
  void stopAllTurbo();
  void reportInputError(const ControllerInputError& error);
  void refreshStatus();
  bool sessionMayBegin() const;
  // Event handling.
  void pressButton(const VirtualControllerOverlayEvent::ButtonChanged& event);
  void moveStick(const VirtualControllerOverlayEvent::JoystickChanged& event);
  // Profiles.
  void loadNormalProfilesIfNeeded();
  void applyPreferredProfile();
  ControllerProfile preferredProfile() const;
  void applyProfile(ControllerProfile profile);
  void refreshAvailableProfiles();
  void reportProfileError(const ControllerProfileStoreFailure& failure);
  void syncConfigurationFromProfile();
  void showBasicControls();
  void restoreEditSnapshot();
  bool commitProfileEdit(const std::function<void(ControllerProfile&)>& change);
  void rememberSelectedProfile(const foundation::UUID& id);
  // Sets profileError to the code and publishes; false for the callers' result.
  bool refuse(std::string_view code);
  std::optional<ControllerMatchRule> matchContext(const std::optional<foundation::URL>& url) const;
  std::optional<foundation::UUID> storedSelection() const;
  // Opacity.
  void flushOpacity();
  bool saveOpacity();
  void setPendingOpacity(double value, const foundation::UUID& id);
  void removePendingOpacity(const foundation::UUID& id);
  std::optional<double> pendingOpacity(const foundation::UUID& id) const;
  void takeOpacitySnapshot();
  double& modeOpacity() { return isPrivate_ ? privateOpacity : normalOpacity; }
  std::map<foundation::UUID, double>& pendingOpacities() {
    return isPrivate_ ? pendingPrivateOpacity : pendingNormalOpacity;
  }
  const std::map<foundation::UUID, double>& pendingOpacities() const {
    return isPrivate_ ? pendingPrivateOpacity : pendingNormalOpacity;
  }
  std::string sessionText(const foundation::UUID& id) const { return id.uuidString(); }
  void publish() { changed.emit(); }

  ControllerProfileStore& profileStore;
  runtime::UserDefaults& selectionDefaults;
  std::shared_ptr<VirtualControllerTurboScheduler> turboScheduler;
  std::function<foundation::UUID()> newID;
  std::function<void(std::vector<std::string>&)> shuffleAnchors;
  ControllerInputEngine engine;

  VirtualControllerOverlayConfiguration configuration_;
  std::optional<nembra::WebControllerInputStatus> bridgeStatus_;
  std::vector<std::string> heldCodes_;
  std::optional<std::string> lastInputError_;
  bool showsOpacitySheet_ = false;
  bool expandedControlsEnabled_ = false;
  ControllerProfile profile_;
  std::vector<ControllerProfile> availableProfiles_;
  std::optional<std::string> profileError_;
  std::optional<std::string> mappingControlID_;
  bool legacyKeyCodeEnabled_ = false;
  std::optional<VirtualControllerSettingsPage> settingsPage_;
  std::optional<ControllerProfile> editSnapshot_;
  bool editingContextChanged_ = false;
  bool layoutSaveFailed_ = false;
  std::optional<ControllerMatchRule> pageMatchContext_;
  bool normalProfilesLoaded = false;
  bool opacityNeedsSaving = false;
  std::optional<OpacitySheetSnapshot> opacitySheetSnapshot;
  bool opacitySheetResolved = false;
  std::map<foundation::UUID, double> pendingNormalOpacity;
  std::map<foundation::UUID, double> pendingPrivateOpacity;
  std::optional<foundation::UUID> normalSelectedProfileID;
  std::optional<foundation::UUID> privateSelectedProfileID;
  ControllerProfileScope profileScope_ = ControllerProfileScope::browser;
  NativeReceiver nativeReceive;
  std::map<std::string, std::unique_ptr<VirtualControllerTurboTimer>, std::less<>> turboTasks;
  std::map<std::string, NativeTurboGroup> nativeTurboGroups_;
  std::map<std::string, std::string, std::less<>> nativeTurboSourceControls;
  nembra::WebControllerInputBridge* bridge_ = nullptr;
  sigc::connection bridgeGoing;
  foundation::UUID bindingID;
  std::optional<std::string> selectedPageID_;
  bool isPrivate_ = false;
  bool appIsActive_ = true;
  std::optional<foundation::UUID> pendingSessionID_;
  bool suppressTransitions = false;
  bool resetting = false;
  bool awaitingInitialFrame_ = false;
  std::optional<std::string> awaitedPreviousFrameID;
  double normalOpacity = defaultOpacity;
  double privateOpacity = defaultOpacity;
  std::optional<LayoutViewport> portraitViewport_;
  std::optional<LayoutViewport> landscapeViewport_;
  sigc::signal<void()> changed;
};
