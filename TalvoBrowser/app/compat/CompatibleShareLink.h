#pragma once
// A control that shares one address through the program's share sheet (Copy,
// Open With). Subject and message have no place in it and are not shared.
#include <gtkmm.h>

#include <optional>
#include <string>

class CompatibleShareLink : public Gtk::Button {
public:
  CompatibleShareLink(std::string item, std::optional<std::string> subject, std::optional<std::string> message,
                      Gtk::Widget& label);

  const std::string& item() const { return shared; }
  bool isPresented() const { return presented; }

private:
  std::string shared;
  bool presented = false;
};
