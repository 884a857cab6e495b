#pragma once
// The profiles page: the session's profiles with the current one checked, the
// current profile's name, site match, layout reset and deletion, and a new
// profile made from the current one.
#include <gtkmm.h>

#include <string>
#include <vector>

#include "foundation/UUID.h"
#include "runtime/ScopedConnection.h"
#include "virtualcontroller/settings/VirtualControllerFormSection.h"

class VirtualControllerSessionModel;

class VirtualControllerProfilesPage : public Gtk::Box {
public:
  explicit VirtualControllerProfilesPage(VirtualControllerSessionModel& model);

  // The rename field follows the current profile's name (sheet shown, profile changed).
  void resetRenamedName();
  void update();

private:
  struct ProfileRow {
    foundation::UUID id;
    Gtk::Label* name = nullptr;
    Gtk::Image* checkmark = nullptr;
  };
  void rebuildProfileRows();

  VirtualControllerSessionModel& model;
  VirtualControllerFormSection savedSection;
  std::vector<ProfileRow> profileRows;
  VirtualControllerFormSection currentSection;
  Gtk::Entry renamedName;
  Gtk::Button saveName;
  Gtk::Button matchSite;
  Gtk::Button matchPath;
  Gtk::Button removeMatch;
  std::vector<Gtk::ListBoxRow*> matchRows;
  Gtk::Label matchRule;
  Gtk::ListBoxRow* matchRuleRow = nullptr;
  Gtk::Button reset;
  Gtk::Button deleteProfile;
  VirtualControllerFormSection newSection;
  Gtk::Entry newName;
  Gtk::Button create;
  runtime::ScopedConnection changed;
};
