#pragma once
// How to resize one control: a hint, a button that leaves the sheet for the
// layout editor (enabled while the control exists) and a note.
#include <gtkmm.h>

#include <string>

#include "runtime/ScopedConnection.h"
#include "virtualcontroller/settings/VirtualControllerFormSection.h"

class VirtualControllerSessionModel;

class VirtualControllerSizeSection : public VirtualControllerFormSection {
public:
  // controlID: an action button's id, or "joystick"; title: already localised.
  VirtualControllerSizeSection(VirtualControllerSessionModel& model, std::string controlID, std::string title);

  void update();
  bool controlExists() const;

private:
  VirtualControllerSessionModel& model;
  std::string controlID;
  Gtk::Label hint;
  Gtk::Button resize;
  Gtk::Label note;
  runtime::ScopedConnection changed;
};
