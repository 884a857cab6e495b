#pragma once
// The controller settings sheet: the mappings or profiles page the model's
// settingsPage names, the profile error line and the pause notice, with the
// key picker and one action button's settings as modal sub-sheets that close
// when the active profile changes under them. Done and every dismissal by the
// host go through the model's closeSettings().
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "runtime/ScopedConnection.h"
#include "virtualcontroller/settings/VirtualControllerButtonSettingsView.h"
#include "virtualcontroller/settings/VirtualControllerKeyPicker.h"
#include "virtualcontroller/settings/VirtualControllerMappingsPage.h"
#include "virtualcontroller/settings/VirtualControllerModalSheet.h"
#include "virtualcontroller/settings/VirtualControllerProfileErrorSection.h"
#include "virtualcontroller/settings/VirtualControllerProfilesPage.h"
#include "virtualcontroller/settings/VirtualControllerSettingsRules.h"

class VirtualControllerSessionModel;

class VirtualControllerSettingsView : public Gtk::Box,
                                      private VirtualControllerMappingsPageOwner,
                                      private VirtualControllerKeyPickerOwner,
                                      private VirtualControllerButtonSettingsOwner {
public:
  explicit VirtualControllerSettingsView(VirtualControllerSessionModel& model);
  ~VirtualControllerSettingsView() override;

  const std::optional<VirtualControllerKeyTarget>& keyTarget() const { return keyTarget_; }
  const std::optional<std::string>& propertyTarget() const { return propertyTarget_; }
  VirtualControllerModalSheet* keyPickerSheet() const { return keyPicker.get(); }
  VirtualControllerModalSheet* buttonSettingsSheet() const { return buttonSettings.get(); }
  Gtk::Stack& pages() { return stack; }
  VirtualControllerMappingsPage& mappingsPage() { return mappings; }
  VirtualControllerProfilesPage& profilesPage() { return profiles; }

  void setKeyTarget(std::optional<VirtualControllerKeyTarget> target);
  void setPropertyTarget(std::optional<std::string> buttonID);
  std::string keyPickerTitle(const VirtualControllerKeyTarget& target) const;
  std::string keyPickerExpression(const VirtualControllerKeyTarget& target) const;
  bool saveKeyBinding(const ControllerBinding& binding, const VirtualControllerKeyTarget& target);

protected:
  void on_map() override;

private:
  void handleAppear();
  void handleProfileChange();
  void update();
  void chooseKeys(const VirtualControllerKeyTarget& target) override { setKeyTarget(target); }
  void openButtonSettings(const std::string& buttonID) override { setPropertyTarget(buttonID); }
  bool saveKeyBinding(const ControllerBinding& binding) override;
  void cancelKeyPicker() override { setKeyTarget(std::nullopt); }
  void closeButtonSettings() override { setPropertyTarget(std::nullopt); }

  VirtualControllerSessionModel& model;
  std::optional<VirtualControllerKeyTarget> keyTarget_;
  std::optional<std::string> propertyTarget_;
  foundation::UUID shownProfileID;
  bool appeared = false;

  Gtk::Box bar{Gtk::Orientation::HORIZONTAL};
  Gtk::Label title;
  Gtk::Button done;
  Gtk::ScrolledWindow scroller;
  Gtk::Box form{Gtk::Orientation::VERTICAL};
  Gtk::Stack stack;
  Gtk::Label disabledNotice;
  VirtualControllerMappingsPage mappings;
  VirtualControllerProfilesPage profiles;
  VirtualControllerProfileErrorSection errorSection;
  VirtualControllerFormSection noticeSection;
  Gtk::Label pauseNotice;
  Gtk::Label webNotice;
  std::unique_ptr<VirtualControllerModalSheet> keyPicker;
  std::unique_ptr<VirtualControllerModalSheet> buttonSettings;
  runtime::ScopedConnection changed;
};

// The sheet's content for a host (the browser window or the game player). The
// host shows it while the model's settingsPage is set and calls the model's
// closeSettings() when it dismisses the sheet by other means than Done.
std::unique_ptr<Gtk::Widget> controllerSettingsSheetContent(VirtualControllerSessionModel& model);
