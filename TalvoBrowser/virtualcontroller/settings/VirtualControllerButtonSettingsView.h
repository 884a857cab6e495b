#pragma once
// The settings of one action button: turbo and its rate, size, name, keys and
// deletion. Every change is one call on the model; only the typed name and the
// rate while the slider is held stay local.
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "controller/ControllerProfile.h"
#include "runtime/ScopedConnection.h"
#include "virtualcontroller/settings/VirtualControllerCommitScale.h"
#include "virtualcontroller/settings/VirtualControllerFormSection.h"
#include "virtualcontroller/settings/VirtualControllerKeyPicker.h"
#include "virtualcontroller/settings/VirtualControllerModalSheet.h"
#include "virtualcontroller/settings/VirtualControllerProfileErrorSection.h"
#include "virtualcontroller/settings/VirtualControllerSizeSection.h"

class VirtualControllerSessionModel;

// The presenter closes the page after a rename or deletion, and on Cancel.
class VirtualControllerButtonSettingsOwner {
public:
  virtual void closeButtonSettings() = 0;

protected:
  ~VirtualControllerButtonSettingsOwner() = default;
};

class VirtualControllerButtonSettingsView : public Gtk::Box, private VirtualControllerKeyPickerOwner {
public:
  // The owner outlives the page.
  VirtualControllerButtonSettingsView(VirtualControllerSessionModel& model, std::string buttonID,
                                      VirtualControllerButtonSettingsOwner& owner);
  ~VirtualControllerButtonSettingsView() override;

  const std::string& buttonID() const { return buttonID_; }
  const ControllerButtonProfile* button() const;
  double turboRate() const { return turboRate_; }
  bool showsKeys() const { return keyPicker != nullptr; }
  VirtualControllerModalSheet* keyPickerSheet() const { return keyPicker.get(); }
  // The slider let go at its current value.
  void turboRateEditingEnded();

private:
  void loadButtonState();
  void update();
  void setShowsKeys(bool shows);
  bool saveKeyBinding(const ControllerBinding& binding) override;
  void cancelKeyPicker() override { setShowsKeys(false); }

  VirtualControllerSessionModel& model;
  std::string buttonID_;
  VirtualControllerButtonSettingsOwner& owner;
  std::string name;
  double turboRate_ = 10;

  Gtk::Box bar{Gtk::Orientation::HORIZONTAL};
  Gtk::Button cancel;
  Gtk::Label title;
  Gtk::ScrolledWindow scroller;
  Gtk::Box form{Gtk::Orientation::VERTICAL};
  Gtk::Box buttonParts{Gtk::Orientation::VERTICAL};
  VirtualControllerFormSection turboSection;
  Gtk::Switch turboSwitch;
  Gtk::Label turboSwitchLabel;
  Gtk::Box rateBox{Gtk::Orientation::VERTICAL};
  VirtualControllerCommitScale rateScale;
  Gtk::Label frequency;
  Gtk::Label interval;
  VirtualControllerSizeSection sizeSection;
  VirtualControllerFormSection nameSection;
  Gtk::Entry nameField;
  Gtk::Button saveName;
  VirtualControllerFormSection keySection;
  Gtk::Label bindingLabel;
  Gtk::Button chooseKeys;
  Gtk::Label triggerLabel;
  VirtualControllerFormSection deleteSection;
  Gtk::Button deleteButton;
  Gtk::Label removedNotice;
  VirtualControllerProfileErrorSection errorSection;
  VirtualControllerFormSection editingSection;
  std::unique_ptr<VirtualControllerModalSheet> keyPicker;
  runtime::ScopedConnection changed;
};
