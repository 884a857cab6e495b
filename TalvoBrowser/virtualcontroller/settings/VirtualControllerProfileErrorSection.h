#pragma once
// One red line with the message of the model's profile error, shown while the
// model holds one; nothing otherwise.
#include <gtkmm.h>

#include <string>
#include <string_view>

#include "runtime/ScopedConnection.h"

class VirtualControllerSessionModel;

class VirtualControllerProfileErrorSection : public Gtk::Box {
public:
  explicit VirtualControllerProfileErrorSection(VirtualControllerSessionModel& model);

  // The localisation key of a code (exact match), else the general one.
  static std::string_view messageKey(std::string_view code);
  static std::string message(std::string_view code, std::string_view languageTag);

  void update();

private:
  VirtualControllerSessionModel& model;
  Gtk::Label line_;
  runtime::ScopedConnection changed;
};
