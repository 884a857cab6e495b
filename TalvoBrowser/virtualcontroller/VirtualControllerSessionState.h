#pragma once
// What one on-screen controller session shows and plays with, shared by the
// session model and the parts it owns (its roads, layout, profile and opacity
// editing). The model publishes every change through its changed signal.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/ControllerInputEngine.h"
#include "controller/ControllerMatchRule.h"
#include "controller/ControllerProfile.h"
#include "virtualcontroller/VirtualControllerOverlayTypes.h"

enum class VirtualControllerSettingsPage { mappings, profiles };
std::string_view toRaw(VirtualControllerSettingsPage page);

enum class VirtualControllerJoystickDirection { up, down, left, right };
std::string_view toRaw(VirtualControllerJoystickDirection direction);

// The release reason a code stands for ("navigation" → navigation, ...);
// codes without a row of their own stand for touchCancelled.
ControllerReleaseReason controllerReleaseReason(std::string_view code);

struct VirtualControllerSessionState {
  // The configuration's session id while no session runs.
  static constexpr std::string_view unboundSessionID = "unbound";
  // The stick's control id in overlay events and mapping requests.
  static constexpr std::string_view joystickControlID = "joystick";

  VirtualControllerOverlayConfiguration configuration;
  // Codes the engine holds down, sorted.
  std::vector<std::string> heldCodes;
  std::optional<std::string> lastInputError;
  bool expandedControlsEnabled = false;
  ControllerProfile profile;
  std::vector<ControllerProfile> availableProfiles;
  std::optional<std::string> profileError;
  std::optional<std::string> mappingControlID;
  bool legacyKeyCodeEnabled = false;
  std::optional<VirtualControllerSettingsPage> settingsPage;
  // The selected page's origin and path, for profiles tied to a site.
  std::optional<ControllerMatchRule> pageMatchContext;
  ControllerProfileScope profileScope = ControllerProfileScope::browser;
  bool appIsActive = true;
  bool isPrivate = false;
  std::optional<std::string> selectedPageID;
  // Set while a reset is under way: nothing begins a session then.
  bool resetting = false;

  bool isEditing() const { return configuration.mode == VirtualControllerOverlayConfiguration::Mode::editing; }
};
