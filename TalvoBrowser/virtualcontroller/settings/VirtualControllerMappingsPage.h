#pragma once
// The mappings page: stick size, direction mode, button orientation, the
// stick's keys and dead zone, the action buttons, the legacy key code switch
// and the way into the layout editor.
#include <gtkmm.h>

#include <string>
#include <vector>

#include "runtime/ScopedConnection.h"
#include "virtualcontroller/settings/VirtualControllerCommitScale.h"
#include "virtualcontroller/settings/VirtualControllerFormSection.h"
#include "virtualcontroller/settings/VirtualControllerSettingsRules.h"
#include "virtualcontroller/settings/VirtualControllerSizeSection.h"

class VirtualControllerSessionModel;

// The settings sheet's answers to the page: both open a sub-sheet.
class VirtualControllerMappingsPageOwner {
public:
  virtual void chooseKeys(const VirtualControllerKeyTarget& target) = 0;
  virtual void openButtonSettings(const std::string& buttonID) = 0;

protected:
  ~VirtualControllerMappingsPageOwner() = default;
};

class VirtualControllerMappingsPage : public Gtk::Box {
public:
  // The owner outlives the page.
  VirtualControllerMappingsPage(VirtualControllerSessionModel& model, VirtualControllerMappingsPageOwner& owner);

  double deadzone() const { return deadzone_; }
  void setDeadzone(double value);
  // The slider let go: the model takes the value or the slider returns to the stored one.
  void commitDeadzone();
  void addActionButton();
  void update();

private:
  struct ButtonRow {
    std::string id;
    Gtk::Button* link = nullptr;
    Gtk::Label* name = nullptr;
    Gtk::Label* summary = nullptr;
    Gtk::Label* binding = nullptr;
  };
  void rebuildButtonRows();

  VirtualControllerSessionModel& model;
  VirtualControllerMappingsPageOwner& owner;
  double deadzone_ = 0.18;

  VirtualControllerSizeSection stickSize;
  VirtualControllerFormSection directionSection;
  Gtk::Label directionModeLabel;
  Gtk::DropDown directionMode;
  Glib::RefPtr<Gtk::StringList> directionModeNames;
  Gtk::Box orientationRow{Gtk::Orientation::HORIZONTAL};
  Gtk::Label orientationLabel;
  Gtk::DropDown orientation;
  Glib::RefPtr<Gtk::StringList> orientationNames;
  Gtk::ListBoxRow* orientationListRow = nullptr;
  Gtk::Box presets{Gtk::Orientation::HORIZONTAL};
  Gtk::ListBoxRow* presetListRow = nullptr;
  Gtk::Button wasd;
  Gtk::Button arrows;
  struct DirectionRow {
    VirtualControllerJoystickDirection direction;
    Gtk::Label* title = nullptr;
    Gtk::Label* binding = nullptr;
  };
  std::vector<DirectionRow> directionRows;
  Gtk::Box deadzoneBox{Gtk::Orientation::VERTICAL};
  Gtk::Label deadzoneLabel;
  VirtualControllerCommitScale deadzoneScale;
  Gtk::Label dpadHint;
  VirtualControllerFormSection buttonSection;
  Gtk::Box buttonHeader{Gtk::Orientation::HORIZONTAL};
  Gtk::Label buttonHeaderTitle;
  Gtk::Label buttonCount;
  Gtk::Label noButtons;
  Gtk::ListBoxRow* noButtonsRow = nullptr;
  Gtk::Box buttonList{Gtk::Orientation::VERTICAL};
  Gtk::ListBoxRow* buttonListRow = nullptr;
  std::vector<ButtonRow> buttonRows;
  Gtk::Button addButton;
  VirtualControllerFormSection compatibilitySection;
  Gtk::Switch legacyKeyCode;
  Gtk::Label legacyKeyCodeLabel;
  VirtualControllerFormSection editSection;
  Gtk::Button editLayout;
  bool updating = false;
  runtime::ScopedConnection changed;
};
