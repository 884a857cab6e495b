#pragma once
// Edits of the active profile and the list of profiles: creating, renaming,
// choosing and deleting profiles, tying one to the page, the stick's keys and
// dead zone, and the action buttons. Every change of the active profile goes
// through one commit, which checks, saves and applies it. A refusal sets the
// model's profile error and, where there is a result, gives false. Owned by the
// session model.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "controller/ControllerProfile.h"
#include "foundation/UUID.h"
#include "virtualcontroller/VirtualControllerSessionState.h"

class VirtualControllerSessionLink;
class VirtualControllerSessionModel;

class VirtualControllerProfileEditing {
public:
  static constexpr std::string_view newButtonIDPrefix = "action-";
  static constexpr std::string_view defaultActionButtonName = "J";

  VirtualControllerProfileEditing(VirtualControllerSessionModel& session, VirtualControllerSessionLink& link);
  VirtualControllerProfileEditing(const VirtualControllerProfileEditing&) = delete;
  VirtualControllerProfileEditing& operator=(const VirtualControllerProfileEditing&) = delete;

  // The settings pages the overlay asks for.
  void requestMapping(const std::optional<std::string>& controlID);
  void showProfiles();

  // Profiles.
  bool canCreateProfile() const;
  bool canDeleteProfile() const;
  bool canMatchCurrentPage() const;
  void createProfile(std::string_view name);
  void renameProfile(std::string_view name);
  void selectProfile(const foundation::UUID& id);
  void deleteProfile();
  void matchCurrentPage(bool includingPath);
  bool removeSiteMatch();

  // Directions and modes.
  const ControllerBinding& directionBinding(VirtualControllerJoystickDirection direction) const;
  bool setDeadzone(double deadzone);
  bool setDirectionBinding(const ControllerBinding& binding, VirtualControllerJoystickDirection direction);
  void applyDirectionPreset(bool arrowKeys);
  bool setDirectionMode(ControllerDirectionMode mode);
  void setButtonOrientation(ControllerButtonOrientation orientation);
  bool resetProfileLayout();
  void setLegacyKeyCodeEnabled(bool enabled);

  // Buttons.
  std::size_t buttonCount() const;
  // "expanded-controls-disabled", "button-capacity" or none.
  std::optional<std::string> addButtonUnavailableReason() const;
  bool addButton(std::string_view displayName, const ControllerBinding& binding);
  bool insertButton(std::string_view id, std::string_view displayName, const ControllerBinding& binding);
  bool renameButton(std::string_view id, std::string_view name);
  bool setButtonBinding(const ControllerBinding& binding, std::string_view buttonID);
  bool setTurbo(std::string_view buttonID, bool enabled, std::optional<double> rate);
  bool removeButton(std::string_view id);

private:
  bool commit(const std::function<void(ControllerProfile&)>& change);
  // Sets the profile error to the code and publishes; false for the callers' result.
  bool refuse(std::string_view code);
  // Makes the profile the session's and remembers it as chosen.
  void takeUp(ControllerProfile profile);

  VirtualControllerSessionModel& session;
  VirtualControllerSessionLink& link;
};
