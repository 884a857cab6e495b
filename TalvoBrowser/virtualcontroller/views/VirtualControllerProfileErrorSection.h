#pragma once
// The red line under a controller form that says why the model refused a
// profile, button, layout or opacity change; absent while there is no error.
#include <gtkmm.h>

#include "virtualcontroller/VirtualControllerSessionModel.h"

class VirtualControllerProfileErrorSection : public Gtk::Label {
public:
  explicit VirtualControllerProfileErrorSection(VirtualControllerSessionModel& model);
  ~VirtualControllerProfileErrorSection() override;

  // Reads the model's error code and language again.
  void update();

private:
  VirtualControllerSessionModel& model;
  sigc::connection modelConnection;
};
